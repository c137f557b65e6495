#pragma once
// A push button whose keyboard accelerator (Alt + the underlined letter) clicks it at once, as
// a Windows button does. Qt's own buttons animate a shortcut press for a tenth of a second and
// fold a second press within that time into the first, so two presses that wait together for
// the window (while a sentence is spoken) would give one click.
#include <QPushButton>

namespace pathwend {

class TBitBtn : public QPushButton {
    Q_OBJECT
  public:
    using QPushButton::QPushButton;

  protected:
    bool event(QEvent* event) override;
};

} // namespace pathwend
