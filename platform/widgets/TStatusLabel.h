#pragma once
// A status line: a label that assistive technology sees as a status bar named by what it says.
// Each new text is announced as a change of that name, so a screen reader hears it. The text on
// screen may be shortened (elided) while the name stays whole.
#include <QLabel>

namespace pathwend {

class TStatusLabel : public QLabel {
    Q_OBJECT
  public:
    explicit TStatusLabel(QWidget* parent = nullptr);

    // Shows shown and tells assistive technology of said (the whole text), once per change.
    void Say(const QString& said, const QString& shown);
    const QString& Said() const { return said_; }

  private:
    QString said_;
};

} // namespace pathwend
