#include "platform/widgets/ShellOpen.h"

#include <QProcess>
#include <QStringList>
#include <set>
#include <utility>

namespace pathwend {

namespace {

UrlHandler handler;

// The openers still running. A browser that xdg-open waits for must outlive the window, so they
// are never destroyed (destroying one would end it) and stay listed here until they end.
std::set<QProcess*>& Running() {
    static auto* running = new std::set<QProcess*>;
    return *running;
}

// xdg-open's last line on its error output, else what its exit code means.
QString Cause(QProcess& opener) {
    const QStringList lines = QString::fromLocal8Bit(opener.readAllStandardError()).trimmed().split('\n');
    QString last = lines.isEmpty() ? QString() : lines.back().trimmed();
    if (last.startsWith(QLatin1String("xdg-open:"))) last = last.mid(9).trimmed();
    if (!last.isEmpty()) return last;
    switch (opener.exitCode()) {
    case 3:
        return QStringLiteral("no program is installed that opens it");
    case 4:
        return QStringLiteral("the program that opens it failed");
    default:
        return QStringLiteral("xdg-open ended with code %1").arg(opener.exitCode());
    }
}

} // namespace

void ShellOpen(const QString& url, OpenFailed failed) {
    if (handler) {
        handler(url);
        return;
    }
    auto* opener = new QProcess;
    Running().insert(opener);
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({url});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    const auto done = [opener](const QString& cause, const OpenFailed& report) {
        Running().erase(opener);
        opener->deleteLater();
        if (!cause.isEmpty() && report) report(cause);
    };
    QObject::connect(opener, &QProcess::errorOccurred, opener, [done, failed](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            done(QStringLiteral("no program to open addresses (xdg-open) is installed"), failed);
    });
    QObject::connect(
        opener, &QProcess::finished, opener, [opener, done, failed](int code, QProcess::ExitStatus status) {
            done(status == QProcess::NormalExit && code == 0 ? QString() : Cause(*opener), failed);
        });
    opener->start();
}

UrlHandler SetUrlHandler(UrlHandler newHandler) {
    return std::exchange(handler, std::move(newHandler));
}

} // namespace pathwend
