#pragma once
// A mark that shows which control of a window has the keyboard focus: a ring three pixels wide
// just outside the control, black or white, whichever stands out more against what lies around
// the control. It follows the focus from control to control and is gone while the window is
// not active. Qt's focus frame keeps it around the control and out of what assistive technology
// lists; painting and the ring's width are ours.
#include <QFocusFrame>
#include <QPointer>

namespace pathwend {

class FocusMark : public QFocusFrame {
    Q_OBJECT
  public:
    static constexpr int Width = 3;

    // Marks the focused control of window from now on; a child of window.
    explicit FocusMark(QWidget& window);

    // The control marked, none while the focus is elsewhere.
    QWidget* Marked() const { return widget(); }
    // The ring's colour, for the background of the marked control's parent.
    QColor Colour() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void Follow(QWidget* focus);

    QWidget& window_;
};

} // namespace pathwend
