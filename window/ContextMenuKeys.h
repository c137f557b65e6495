#pragma once
// Shift+F10 and the Menu key open the book view's context menu, with all it holds, wherever the
// focus is in the window: at the caret when the view has the focus, just below the focused
// control otherwise. The menu is the one a right-click on the view opens; however it was opened,
// assistive technology finds all its items each time.
#include <QObject>
#include <QPoint>

class QAction;
class QMenu;
class QTextEdit;
class QWidget;

namespace pathwend {

class ContextMenuKeys : public QObject {
    Q_OBJECT
  public:
    // Adds the keys to window; view is the window's book view.
    ContextMenuKeys(QWidget& window, QTextEdit& view);

    // Opens the menu where the focus is, unless a menu is open.
    void Open();
    // Where it opens, in global coordinates.
    QPoint MenuPosition() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ForgetItems(const QMenu& menu);

    QWidget& window_;
    QTextEdit& view_;
    QAction* action_;
};

} // namespace pathwend
