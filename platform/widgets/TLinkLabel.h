#pragma once
// A link label: a label that opens its address when it is clicked or, once Tab has brought the
// keyboard focus to it, when Enter, Return or Space is pressed. Assistive technology sees a link
// named by its caption and described by its address, with an action that opens it.
#include <QLabel>

namespace pathwend {

class TLinkLabel : public QLabel {
    Q_OBJECT
  public:
    TLinkLabel(const QString& caption, QString url, QWidget* parent = nullptr);

    const QString& Url() const { return url_; }
    // Opens the link as a click does: emits Activated.
    void Activate();

  signals:
    void Activated();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QString url_;
};

} // namespace pathwend
