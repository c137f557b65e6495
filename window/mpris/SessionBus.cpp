/*
 * Chooses the session bus address from two environment values and opens a named Qt connection to
 * it, with an empty address standing for "no bus" throughout.
 */
#include "window/mpris/SessionBus.h"

#include <cstdlib>
#include <sys/stat.h>

namespace pathwend {

std::string SessionBusAddress(const char* busAddress, const char* runtimeDir) {
    if (busAddress && *busAddress) return busAddress;
    if (!runtimeDir || !*runtimeDir) return {};
    const std::string socket = std::string(runtimeDir) + "/bus";
    struct stat status {};
    // A plain file named bus does not count: with /run/user/1000 the result is
    // unix:path=/run/user/1000/bus only if that is a socket.
    if (::stat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) return {};
    return "unix:path=" + socket;
}

QDBusConnection ConnectToSessionBus(const std::string& address) {
    const QString name = QStringLiteral("pathwend-session-bus");
    if (address.empty()) return QDBusConnection(name); // never connected: isConnected() is false
    return QDBusConnection::connectToBus(QString::fromStdString(address), name);
}

QDBusConnection ConnectToSessionBus() {
    return ConnectToSessionBus(SessionBusAddress(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR")));
}

} // namespace pathwend
