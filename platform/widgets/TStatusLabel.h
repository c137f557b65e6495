#pragma once
// A status line: a label that assistive technology sees as a status bar named by what it says.
// Each new text is announced as a change of that name, and shown to assistive technology as a
// notification inside the status bar (a notification object, named by the text and holding it
// as a label, that becomes showing): screen readers such as Orca speak a notification that shows
// unasked, whatever has the focus, where they leave the change of a name outside the focus alone.
#include <QLabel>

namespace pathwend {

class TStatusLabel : public QLabel {
    Q_OBJECT
  public:
    explicit TStatusLabel(QWidget* parent = nullptr);

    // Shows shown and tells assistive technology of said (the whole text), once per change; an
    // empty said is no notification.
    void Say(const QString& said, const QString& shown);
    const QString& Said() const { return said_; }
    // The notification object assistive technology sees inside the status bar.
    QWidget* Notice() const { return notice_; }

  private:
    QString said_;
    QWidget* notice_ = nullptr;
    QLabel* noticeText_ = nullptr;
};

} // namespace pathwend
