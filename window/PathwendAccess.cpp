#include "window/PathwendAccess.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPushButton>
#include <vector>

#include "platform/widgets/FocusMark.h"
#include "platform/widgets/TRichEdit.h"
#include "reading/BookPlaces.h"
#include "resources/PathwendLayout.h"
#include "resources/PathwendLinks.h"
#include "window/ContextMenuKeys.h"
#include "window/PathwendMain.h"

namespace pathwend {

namespace {

// The highlight (the user's selection; the paragraph being read is tinted with it) and disabled
// captions: Qt's defaults give white on a light blue and light grey on grey, both below 4.5:1.
const QColor SelectionColour(0, 84, 166);
const QColor SelectedTextColour(255, 255, 255);
const QColor DisabledTextColour(100, 100, 100);

void SetColours(QWidget& window) {
    QPalette palette = window.palette();
    palette.setColor(QPalette::Highlight, SelectionColour);
    palette.setColor(QPalette::HighlightedText, SelectedTextColour);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, DisabledTextColour);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, DisabledTextColour);
    palette.setColor(QPalette::Disabled, QPalette::Text, DisabledTextColour);
    window.setPalette(palette);
}

void SetTabOrder(TfPathwendMain& window) {
    std::vector<QWidget*> order = {window.riched, window.btnRead, window.btnStop, window.btnSetBookmark,
                                   window.btnGoToBookmark};
    for (const LinkLabel& link : LinkLabels)
        order.push_back(window.pnlSpeaking->findChild<QWidget*>(QLatin1String(link.name)));
    order.push_back(window.btnIncreaseFont);
    order.push_back(window.btnClose);
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // Assistive technology walks a widget's children in their order, which raise() sets: the
    // controls in Tab order (the links panel, its heading first, where its links come), the status
    // line last and on top.
    for (QWidget* control :
         {static_cast<QWidget*>(window.riched), static_cast<QWidget*>(window.btnRead),
          static_cast<QWidget*>(window.btnStop), static_cast<QWidget*>(window.btnSetBookmark),
          static_cast<QWidget*>(window.btnGoToBookmark), static_cast<QWidget*>(window.pnlSpeaking),
          static_cast<QWidget*>(window.btnIncreaseFont), static_cast<QWidget*>(window.btnClose),
          static_cast<QWidget*>(window.pnlStatus)})
        control->raise();
    window.Label1->raise();
    for (const LinkLabel& link : LinkLabels)
        window.pnlSpeaking->findChild<QWidget*>(QLatin1String(link.name))->raise();
}

// Qt takes a plain top-level widget for a client area, and a frame for a border, which screen
// readers take for a window of its own. The window is a window (a screen reader says its title
// when it is activated), the links panel a group.
QAccessibleInterface* WindowInterface(const QString& className, QObject* object) {
    if (className == QLatin1String(TfPathwendMain::staticMetaObject.className()))
        if (auto* window = qobject_cast<TfPathwendMain*>(object))
            return new QAccessibleWidget(window, QAccessible::Window);
    if (className == QLatin1String("QFrame") && object->objectName() == QLatin1String("pnlSpeaking"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
    // The status line's background: no window of its own, only what holds the status bar.
    if (className == QLatin1String("QFrame") && object->objectName() == QLatin1String("pnlStatus"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Client);
    return nullptr;
}

void Describe(QWidget& widget, const QString& description) {
    if (widget.accessibleDescription() != description) widget.setAccessibleDescription(description);
}

QString ReadingStateDescription(TfPathwendMain& window) {
    if (!window.IsReading()) return QString::fromUtf8(NotReadingDescription);
    const std::string chapter = ChapterNameOf(window.Chapters(), window.Reading().FLastChapter);
    return QString::fromUtf8(ReadingDescription) + QStringLiteral(", ") + QString::fromStdString(chapter);
}

} // namespace

void SetUpKeyboardAndAccess(TfPathwendMain& window) {
    static const bool installed = (QAccessible::installFactory(WindowInterface), true);
    (void)installed;
    window.riched->setFocusPolicy(Qt::StrongFocus);
    SetTabOrder(window);
    SetColours(window);

    // The title's leading blank is for the title bar; a screen reader should not spell it.
    window.setAccessibleName(window.windowTitle().trimmed());
    window.riched->setAccessibleName(QString::fromUtf8(layout::BookViewName));
    window.pnlSpeaking->setAccessibleName(QString::fromUtf8(layout::HeadingCaption).remove(QLatin1Char('.')));
    const auto describeReading = [&window] {
        const QString state = ReadingStateDescription(window);
        Describe(window, state);
        Describe(*window.btnRead, state);
    };
    describeReading();
    QObject::connect(&window, &TfPathwendMain::ReadingChanged, &window, describeReading);

    new ContextMenuKeys(window, *window.riched);
    new FocusMark(window);
}

} // namespace pathwend
