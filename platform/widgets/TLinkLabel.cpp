/*
 * Mouse presses, keys and the accessible press action all meet in Activate, which only emits
 * Activated; opening the address is left to whatever is connected to that signal. The first label
 * constructed registers a factory with QAccessible, through which Qt obtains the AccessibleLink
 * that describes a label to assistive technology.
 */
#include "platform/widgets/TLinkLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <utility>

namespace pathwend {

namespace {

class AccessibleLink : public QAccessibleWidget {
  public:
    explicit AccessibleLink(TLinkLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override {
        // A name or description set on the widget wins; caption and address only fill in for empty
        // ones.
        if (t == QAccessible::Name && link()->accessibleName().isEmpty()) return link()->text();
        if (t == QAccessible::Description && link()->accessibleDescription().isEmpty()) return link()->Url();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.linked = true;
        return state;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == pressAction())
            link()->Activate();
        else
            QAccessibleWidget::doAction(name);
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == pressAction()) return {QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText)};
        return QAccessibleWidget::keyBindingsForAction(name);
    }

  private:
    TLinkLabel* link() const { return static_cast<TLinkLabel*>(widget()); }
};

QAccessibleInterface* LinkInterface(const QString& className, QObject* object) {
    if (className == QLatin1String(TLinkLabel::staticMetaObject.className()))
        if (auto* link = qobject_cast<TLinkLabel*>(object)) return new AccessibleLink(link);
    // Null tells Qt that this factory does not handle the class, so it goes on looking elsewhere.
    return nullptr;
}

} // namespace

TLinkLabel::TLinkLabel(const QString& caption, QString url, QWidget* parent)
    : QLabel(caption, parent), url_(std::move(url)) {
    // A static local is initialised once, so the factory is installed a single time however many
    // labels are made; the comma expression gives it a value.
    static const bool installed = (QAccessible::installFactory(LinkInterface), true);
    (void)installed;
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::TabFocus); // a click opens the link and leaves the focus where it was
}

void TLinkLabel::Activate() {
    emit Activated();
}

void TLinkLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
    event->accept();
    Activate();
}

void TLinkLabel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Enter on the keypad carries KeypadModifier, so that one is masked out; with Ctrl, Shift
        // or Alt held the key goes to QLabel instead.
        if ((event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier)) != Qt::NoModifier) break;
        event->accept();
        // Repeats from a held key are accepted but do nothing, so one long press activates the
        // link once.
        if (!event->isAutoRepeat()) Activate();
        return;
    default:
        break;
    }
    QLabel::keyPressEvent(event);
}

} // namespace pathwend
