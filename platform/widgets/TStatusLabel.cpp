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

QAccessibleInterface* StatusInterface(const QString& className, QObject* object) {
    if (className == QLatin1String(TStatusLabel::staticMetaObject.className()))
        if (auto* label = qobject_cast<TStatusLabel*>(object)) return new AccessibleStatus(label);
    return nullptr;
}

} // namespace

TStatusLabel::TStatusLabel(QWidget* parent) : QLabel(parent) {
    static const bool installed = (QAccessible::installFactory(StatusInterface), true);
    (void)installed;
    setTextFormat(Qt::PlainText);
}

void TStatusLabel::Say(const QString& said, const QString& shown) {
    setText(shown);
    if (said == said_) return;
    said_ = said;
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

} // namespace pathwend
