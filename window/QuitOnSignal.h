#pragma once
// SIGTERM (what a desktop session sends at logout), SIGINT (Ctrl+C in a terminal) and SIGHUP (the
// terminal closed) close the window as its Close button does, instead of ending the process on
// the spot: a running pass ends, the window position is saved and the program exits with 0. So
// does the application's quit, which is how Qt hands on the session manager's end of session.
#include <QObject>

class QSocketNotifier;
class QWidget;

namespace pathwend {

class QuitOnSignal : public QObject {
    Q_OBJECT
  public:
    // Catches the three signals from now on and closes window, on its thread, when one arrives;
    // SIGHUP and SIGINT only when they are not ignored already (nohup, a background job). A
    // signal first ends every dialog and menu that is open (their loops return) and turns the
    // error boxes into lines on stderr (EndErrorBoxes) until it is destroyed with the window, so
    // nothing waits for a click.
    // One instance at a time; the signals' previous handling comes back when it is destroyed.
    // A signal caught before it was made (CatchSignals) closes the window as soon as its event
    // loop runs.
    explicit QuitOnSignal(QWidget& window);
    ~QuitOnSignal() override;

    // Catches the three signals from now on, before there is a window to close: what arrives is
    // kept for the QuitOnSignal made later. The first thing main() does, so that nothing that can
    // block (a bus, the display) is reached with the default action in force. Idempotent.
    static void CatchSignals();
    // A descriptor that turns readable once one of the signals has arrived; -1 before CatchSignals.
    static int CaughtFd();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget& window_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace pathwend
