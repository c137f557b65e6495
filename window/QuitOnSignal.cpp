#include "window/QuitOnSignal.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

#include "platform/widgets/ErrorBox.h"

namespace pathwend {
namespace {

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

// The signal handler may only write to a pipe; the window's thread reads the other end.
int pipeFds[2] = {-1, -1};
struct sigaction previous[std::size(Signals)];

void OnSignal(int signal) {
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1); // a full pipe: one is enough
    errno = saved;
}

// Rejects every modal dialog (an error box, a question) and closes every open menu, innermost
// first. Each has its own event loop running on the stack; closed, they return one by one.
void CloseDialogsAndMenus() {
    for (QWidget* popup = QApplication::activePopupWidget(); popup; popup = QApplication::activePopupWidget())
        if (!popup->close()) break;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible() && dialog->isModal())
            dialog->reject();
}

} // namespace

void QuitOnSignal::CatchSignals() {
    if (pipeFds[0] >= 0) return;
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("Cannot watch for signals");
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(Signals); ++i) {
        sigaction(Signals[i], nullptr, &previous[i]);
        // Started under nohup (or as a shell's background job), the program keeps ignoring the
        // hangup (or Ctrl+C).
        if (Signals[i] != SIGTERM && previous[i].sa_handler == SIG_IGN) continue;
        sigaction(Signals[i], &action, nullptr);
    }
}

int QuitOnSignal::CaughtFd() {
    return pipeFds[0];
}

QuitOnSignal::QuitOnSignal(QWidget& window) : QObject(&window), window_(window) {
    CatchSignals();
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, &window, [&window] {
        char bytes[16];
        while (::read(pipeFds[0], bytes, sizeof bytes) > 0) {
        }
        // No dialog may keep the program waiting for a click: what the close would show goes to
        // stderr, and the dialogs and menus open now are closed, so that their loops return.
        EndErrorBoxes();
        CloseDialogsAndMenus();
        window.close();
    });
    QCoreApplication::instance()->installEventFilter(this);
}

bool QuitOnSignal::eventFilter(QObject* watched, QEvent* event) {
    // Qt's own quit would end the event loop with a pass still running inside it.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) window_.close();
    return QObject::eventFilter(watched, event);
}

QuitOnSignal::~QuitOnSignal() {
    EndErrorBoxes(false); // what the window's end had to say is said
    for (size_t i = 0; i < std::size(Signals); ++i)
        sigaction(Signals[i], &previous[i], nullptr);
    delete notifier_;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

} // namespace pathwend
