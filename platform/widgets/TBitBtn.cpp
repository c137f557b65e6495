/*
 * Turns an unambiguous shortcut into an immediate click while the button is enabled and visible;
 * other events go to QPushButton.
 */
#include "platform/widgets/TBitBtn.h"

#include <QShortcutEvent>

namespace pathwend {

bool TBitBtn::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut && isEnabled() && isVisible() &&
        !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
        click();
        return true;
    }
    return QPushButton::event(event);
}

} // namespace pathwend
