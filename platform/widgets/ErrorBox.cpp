/*
 * Turns a message into caption and text, then sends them to one of three places: the observer if
 * one is set, otherwise stderr once EndErrorBoxes has been called, otherwise a modal box. The
 * observer and the flag are shared by all callers, and the std::string overload converts its
 * message and takes the same path.
 */
#include "platform/widgets/ErrorBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>
#include <utility>

#include "platform/Codepage1252.h"

namespace pathwend {

namespace {

ErrorBoxObserver observer;
bool ended = false; // EndErrorBoxes was called

void ReportOnStderr(const QString& caption, const QString& text) {
    std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

QString ErrorBoxText(const QString& message) {
    // back() needs a non-empty string, hence the first test. "Stop!" stays as it is, since '!'
    // sorts before '.', while "Not found" gains a period.
    if (!message.isEmpty() && message.back() > QChar(u'.')) return message + QLatin1Char('.');
    return message;
}

QString ApplicationTitleFor(const QString& executablePath) {
    const QString name = QFileInfo(executablePath).baseName();
    return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle() {
    // applicationFilePath needs an application object; before one exists the path comes from the
    // process's own link under /proc.
    return ApplicationTitleFor(QCoreApplication::instance()
                                   ? QCoreApplication::applicationFilePath()
                                   : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
}

void ShowErrorBox(QWidget* parent, const QString& message) {
    const QString caption = ApplicationTitle();
    const QString text = ErrorBoxText(message);
    if (observer) {
        observer(caption, text);
        return;
    }
    if (ended) {
        ReportOnStderr(caption, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
    box.exec();
    // exec runs an event loop of its own, so EndErrorBoxes may have been called while the box was
    // open.
    if (ended) ReportOnStderr(caption, text); // closed by the program's end, perhaps unread
}

void EndErrorBoxes(bool end) {
    ended = end;
}

void ShowErrorBox(QWidget* parent, const std::string& message) {
    const std::u16string text = Cp1252ToUtf16(message);
    ShowErrorBox(parent, QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
}

ErrorBoxObserver SetErrorBoxObserver(ErrorBoxObserver newObserver) {
    return std::exchange(observer, std::move(newObserver));
}

} // namespace pathwend
