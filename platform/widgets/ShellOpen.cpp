/*
 * Hands an address to the installed handler or else to the desktop; strict parsing makes a
 * malformed address invalid instead of correcting it.
 */
#include "platform/widgets/ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>
#include <utility>

namespace pathwend {

namespace {

UrlHandler handler;

} // namespace

void ShellOpen(const QString& url) {
    if (handler) {
        handler(url);
        return;
    }
    QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
}

UrlHandler SetUrlHandler(UrlHandler newHandler) {
    return std::exchange(handler, std::move(newHandler));
}

} // namespace pathwend
