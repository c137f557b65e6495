#pragma once
// A push button whose keyboard accelerator (Alt + the underlined letter) clicks it at once, as
// a Windows button does. Qt's own buttons animate a shortcut press for a tenth of a second and
// fold a second press within that time into the first, so two presses that wait together for
// the window (while a sentence is spoken) would give one click. Enter and Return click a focused
// button as Space does: a plain window, unlike a dialog, has no default button to take them.
#include <QPushButton>
#include <functional>

namespace pathwend {

class TBitBtn : public QPushButton {
    Q_OBJECT
  public:
    using QPushButton::QPushButton;

    // The icon drawn in the palette's button text colour, drawn again whenever the palette
    // changes (a dark theme, a style sheet).
    void SetIconInk(std::function<QIcon(const QColor& ink)> draw);

  protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    std::function<QIcon(const QColor& ink)> drawIcon_;
};

} // namespace pathwend
