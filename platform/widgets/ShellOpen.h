#pragma once
// Opening an address (web page or mailto:) through the desktop's URL handler. The address is
// handed over as a URL, never as a command line; the result is not examined.
#include <QString>
#include <functional>

namespace pathwend {

void ShellOpen(const QString& url);

using UrlHandler = std::function<void(const QString& url)>;
// Replaces the handler (tests record the URLs); an empty function restores the desktop's.
UrlHandler SetUrlHandler(UrlHandler handler);

} // namespace pathwend
