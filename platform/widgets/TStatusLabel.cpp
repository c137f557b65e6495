/*
 * Gives the status label and its zero-sized notice child their own accessible interfaces, through
 * a factory that the first label constructed installs. Both interfaces read their name from the
 * label's Said() when asked, so Say stores the new text first and then sends the events.
 */
#include "platform/widgets/TStatusLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace pathwend {

namespace {

class AccessibleStatus : public QAccessibleWidget {
  public:
    explicit AccessibleStatus(TStatusLabel* label) : QAccessibleWidget(label, QAccessible::StatusBar) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return static_cast<TStatusLabel*>(widget())->Said();
        return QAccessibleWidget::text(t);
    }
};

// The status line's notification: named by what the line says, which its one label holds too.
class StatusNotice : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
};

class AccessibleNotice : public QAccessibleWidget {
  public:
    explicit AccessibleNotice(QWidget* notice) : QAccessibleWidget(notice, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override {
        // The notice keeps no text of its own; under any other parent it falls back to the
        // widget's default name.
        if (t == QAccessible::Name)
            if (auto* line = qobject_cast<TStatusLabel*>(widget()->parentWidget())) return line->Said();
        return QAccessibleWidget::text(t);
    }
};

// Null for any other class leaves the object to Qt's other factories.
QAccessibleInterface* StatusInterface(const QString& className, QObject* object) {
    if (className == QLatin1String(TStatusLabel::staticMetaObject.className()))
        if (auto* label = qobject_cast<TStatusLabel*>(object)) return new AccessibleStatus(label);
    if (className == QLatin1String(StatusNotice::staticMetaObject.className()))
        if (auto* notice = qobject_cast<StatusNotice*>(object)) return new AccessibleNotice(notice);
    return nullptr;
}

} // namespace

TStatusLabel::TStatusLabel(QWidget* parent) : QLabel(parent) {
    // A static local is initialised once, so further labels do not install the factory again;
    // installFactory returns void, hence the comma with true.
    static const bool installed = (QAccessible::installFactory(StatusInterface), true);
    (void)installed;
    setTextFormat(Qt::PlainText);
    // Seen by assistive technology only: it takes no room and paints nothing on the line.
    notice_ = new StatusNotice(this);
    notice_->setObjectName("statusNotice");
    notice_->setGeometry(0, 0, 0, 0);
    notice_->setAttribute(Qt::WA_TransparentForMouseEvents);
    noticeText_ = new QLabel(notice_);
    noticeText_->setTextFormat(Qt::PlainText);
    noticeText_->setGeometry(0, 0, 0, 0);
}

// The visible text is set before the comparison because shown may change while said stays the
// same, which needs no new announcement. said_ must be stored before the events go out: a client
// that answers them by asking for the name would otherwise get the old text.
void TStatusLabel::Say(const QString& said, const QString& shown) {
    setText(shown);
    if (said == said_) return;
    said_ = said;
    noticeText_->setText(said);
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    if (said.isEmpty()) return;
    QAccessibleEvent noticeChanged(notice_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&noticeChanged);
    // The notice widget is not hidden between texts, so Qt would send no show event; this one is
    // sent by hand.
    QAccessibleEvent shownAgain(notice_, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shownAgain);
}

} // namespace pathwend

#include "TStatusLabel.moc"
