#pragma once
// Opening an address (web page or mailto:) through the desktop's URL opener, xdg-open. The
// address is handed over as the one argument of the program, never as a command line.
#include <QString>
#include <functional>

namespace pathwend {

// What stopped an address from opening, in words: "no program is installed that opens it".
using OpenFailed = std::function<void(const QString& cause)>;

// Starts opening url and returns at once. When the opener cannot be started or reports that it
// failed, failed (if any) is called later, from the event loop.
void ShellOpen(const QString& url, OpenFailed failed = {});

using UrlHandler = std::function<void(const QString& url)>;
// Replaces the opener (tests record the URLs); an empty function restores the desktop's.
UrlHandler SetUrlHandler(UrlHandler handler);

} // namespace pathwend
