/*
 * Shortcuts and Enter become direct click() calls, and the icon comes from a stored drawing
 * function rerun on palette changes.
 */
#include "platform/widgets/TBitBtn.h"

#include <QKeyEvent>
#include <QShortcutEvent>
#include <utility>

namespace pathwend {

bool TBitBtn::event(QEvent* event) {
    // An ambiguous shortcut, its letter shared with another widget, falls through to Qt, which
    // moves focus without clicking.
    if (event->type() == QEvent::Shortcut && isEnabled() && isVisible() &&
        !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
        click();
        return true;
    }
    return QPushButton::event(event);
}

void TBitBtn::SetIconInk(std::function<QIcon(const QColor& ink)> draw) {
    // draw must not be empty: the next line calls it.
    drawIcon_ = std::move(draw);
    setIcon(drawIcon_(palette().color(QPalette::Active, QPalette::ButtonText)));
}

void TBitBtn::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange && drawIcon_)
        setIcon(drawIcon_(palette().color(QPalette::Active, QPalette::ButtonText)));
    QPushButton::changeEvent(event);
}

void TBitBtn::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Keypad Enter carries KeypadModifier, so that is masked out; Ctrl+Enter goes to QPushButton.
    if (enter && (event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier)) == Qt::NoModifier) {
        event->accept();
        // Repeats from a held key are swallowed without another click.
        if (!event->isAutoRepeat()) click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

} // namespace pathwend
