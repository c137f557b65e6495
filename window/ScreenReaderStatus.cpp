/*
 * Asks the accessibility launcher on the session bus whether a screen reader runs, and words the
 * status line about the engine that reads beside it; the two functions share no state.
 */
#include "window/ScreenReaderStatus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

namespace pathwend {

bool SessionScreenReaderEnabled(int timeoutMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.a11y.Status") << QStringLiteral("ScreenReaderEnabled");
    get.setAutoStartService(false); // nothing is launched to answer
    // Blocks the calling thread until the reply or the timeout. A timeout or a bus error comes
    // back as a message of another type than ReplyMessage, so the test below turns both into
    // false.
    const QDBusMessage reply = bus.call(get, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    // Properties.Get wraps the value in a D-Bus variant, hence the two steps; an argument of
    // another type gives an empty variant, which reads as false.
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

QString ScreenReaderEngineStatus(bool throughService, bool chosenByListener) {
    if (throughService && chosenByListener)
        return QStringLiteral(
            "A screen reader is running; the reader speaks through the speech service, as set.");
    if (throughService)
        return QStringLiteral(
            "A screen reader is running, so the reader speaks through the same speech service, "
            "one voice at a time.");
    return QStringLiteral("A screen reader is running; the reader speaks with its own voices, as set.");
}

} // namespace pathwend
