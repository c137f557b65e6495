#include "window/ContextMenuKeys.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTextEdit>
#include <algorithm>

namespace pathwend {

ContextMenuKeys::ContextMenuKeys(QWidget& window, QTextEdit& view)
    : QObject(&window), window_(window), view_(view),
      action_(new QAction(QStringLiteral("Context menu"), &window)) {
    action_->setShortcuts({QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)});
    action_->setShortcutContext(Qt::WindowShortcut);
    connect(action_, &QAction::triggered, this, &ContextMenuKeys::Open);
    window.addAction(action_);
    // Some platforms (X11) turn the Menu key into a menu request to the focused widget as well as
    // a key press; the view would open its menu in the middle of the caret's line.
    view.installEventFilter(this);
}

bool ContextMenuKeys::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ContextMenu:
        if (watched == &view_ &&
            static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
            Open();
            return true;
        }
        break;
    case QEvent::ChildPolished: // the view's menu, before it is shown
        if (auto* menu = qobject_cast<QMenu*>(static_cast<QChildEvent*>(event)->child()))
            menu->installEventFilter(this);
        break;
    case QEvent::Hide:
        if (auto* menu = qobject_cast<QMenu*>(watched)) ForgetItems(*menu);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// Qt keeps one accessible item per action, tied to the first menu that showed it. The speed
// actions belong to the window and go into every new menu: once the menu they were first shown in
// has gone, a screen reader would find them missing from every later one.
void ContextMenuKeys::ForgetItems(const QMenu& menu) {
    for (QAction* action : menu.actions())
        if (QAccessibleInterface* item = QAccessible::queryAccessibleInterface(action))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(item));
}

QPoint ContextMenuKeys::MenuPosition() const {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != &window_ || focus == &view_ || focus == view_.viewport()) {
        // Below the caret, kept inside the view when the caret is scrolled out of sight.
        const QRect caret = view_.cursorRect();
        const QRect inside = view_.viewport()->rect();
        const QPoint at(std::clamp(caret.left(), inside.left(), inside.right()),
                        std::clamp(caret.bottom() + 1, inside.top(), inside.bottom()));
        return view_.viewport()->mapToGlobal(at);
    }
    return focus->mapToGlobal(QPoint(0, focus->height()));
}

// The menu belongs to the view: it is asked for as a right-click on the view asks for it. (A
// request from the keyboard would be moved to the middle of the caret's line by the view.)
void ContextMenuKeys::Open() {
    if (QApplication::activePopupWidget()) return; // the key's second request, or a menu is open
    const QPoint global = MenuPosition();
    QContextMenuEvent event(QContextMenuEvent::Other, view_.viewport()->mapFromGlobal(global), global);
    QCoreApplication::sendEvent(view_.viewport(), &event);
}

} // namespace pathwend
