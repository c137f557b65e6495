#pragma once
// Which session bus the reader offers its media keys on. libdbus, asked for "the session bus"
// without an address, would autolaunch a bus daemon through the X server; the reader never asks
// that way: it connects to an address it was given or to the bus socket the session keeps, and
// without either it stays off the bus and says nothing.
#include <QDBusConnection>
#include <string>

namespace pathwend {

// The address to connect to: busAddress ($DBUS_SESSION_BUS_ADDRESS) when not empty, else
// "unix:path=<runtimeDir>/bus" when runtimeDir ($XDG_RUNTIME_DIR) holds a socket named bus, else
// empty: no bus. Either argument may be null.
std::string SessionBusAddress(const char* busAddress, const char* runtimeDir);

// Connects to address under a name of the reader's own. A disconnected connection when address is
// empty (nothing is tried) or cannot be reached (a missing or refused socket fails at once).
QDBusConnection ConnectToSessionBus(const std::string& address);

// Both of the above for this process's environment.
QDBusConnection ConnectToSessionBus();

} // namespace pathwend
