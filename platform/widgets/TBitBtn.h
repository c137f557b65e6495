#pragma once
// A push button whose keyboard accelerator (Alt + the underlined letter) clicks it at once, as
// a Windows button does. Qt's own buttons animate a shortcut press for a tenth of a second and
// fold a second press within that time into the first, so two presses that wait together for
// the window (while a sentence is spoken) would give one click. Enter and Return click a focused
// button as Space does: a plain window, unlike a dialog, has no default button to take them.
#include <QPushButton>

namespace pathwend {

class TBitBtn : public QPushButton {
    Q_OBJECT
  public:
    using QPushButton::QPushButton;

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace pathwend
