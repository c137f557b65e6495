// The window for the keyboard alone and for assistive technology: the context menu keys, what a
// screen reader is told, the reading state, and the contrast of every text and of the focus mark
// on the window's colours.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleTextInterface>
#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>

#include "platform/widgets/Contrast.h"
#include "platform/widgets/FocusMark.h"
#include "resources/PathwendConst.h"
#include "resources/PathwendLinks.h"
#include "tests/window/WindowFixture.h"
#include "window/ContextMenuKeys.h"

namespace pathwend {
namespace {

using test::WindowTest;

// Drives a real window through Qt's widget and accessibility interfaces and checks what a keyboard
// user or a screen reader gets from it. Each test opens the same short book through OpenActive,
// which also waits until the window is active, because keyboard focus depends on that. The tests
// then send keys or query accessible interfaces, and compare the results with the widgets' own
// state or with what the fixture recorded in opened. The contrast test instead reopens the window
// for several colour seeds and measures palette colours, not drawn pixels.
const std::string Book = "First paragraph.\nSecond paragraph.\n" + std::string(EndOfBookMarker) + "end.\n";

struct KeyboardAccess : WindowTest {
    // Returns void because ASSERT_TRUE can only be used in a function without a result. The voice
    // options have to be in place before Open, which takes them over by move.
    void OpenActive() {
        PathwendOptions options = Options();
        // Two functions: one lists the voices, the other checks a name. The list is fixed at one
        // voice, and the check hands back whatever name it is given with an empty second member.
        options.voices = {[] { return std::vector<std::string>{"en-us"}; },
                          [](std::string_view name) -> VoiceCheck {
                              return {std::string(name), {}};
                          }};
        Open(Book, std::nullopt, std::move(options));
        Show();
        // Until the window is active, QApplication::focusWidget() does not report the control that
        // setFocus chose, so the focus checks in the tests rest on this wait.
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The popup menu shown now, waited for.
    static QMenu* ShownMenu() {
        // Up to 100 waits of 20 ms, about two seconds, during which QTest::qWait keeps events
        // running so that the menu can appear. If none does, the result is null and the caller has
        // to check it.
        for (int i = 0; i < 100 && !qobject_cast<QMenu*>(QApplication::activePopupWidget()); ++i)
            QTest::qWait(20);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
};

TEST_F(KeyboardAccess, ShiftF10AndTheMenuKeyOpenTheContextMenuAtTheCaretOrBelowTheFocusedControl) {
    OpenActive();
    const struct {
        const char* focus;
        QKeyCombination key;
        bool request; // the menu request that X11 sends the focused widget before the Menu key
    } cases[] = {
        {"riched", Qt::SHIFT | Qt::Key_F10, false},
        {"riched", QKeyCombination(Qt::Key_Menu), false},
        {"riched", QKeyCombination(Qt::Key_Menu), true},
        {"btnStop", Qt::SHIFT | Qt::Key_F10, false},
        {"lblTolliverLink", QKeyCombination(Qt::Key_Menu), true},
    };
    window->riched->SetSelStart(18); // the start of the second paragraph, after CR LF
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.focus) + (c.request ? " with request" : ""));
        auto* focus = window->findChild<QWidget*>(c.focus);
        focus->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), focus);
        if (c.request) {
            // The position given is the mouse pointer's, which has nothing to do with the caret or
            // the control. A menu placed by it would miss the expected point worked out below.
            QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
            QApplication::sendEvent(focus, &request);
        }
        // An open popup receives the keyboard, so if the request has already brought up a menu,
        // the key goes there and not to the focused control. The two events together must still
        // leave a single menu.
        QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : focus,
                        c.key.key(), c.key.keyboardModifiers());
        QMenu* menu = ShownMenu();
        ASSERT_NE(menu, nullptr);
        QStringList items;
        for (QAction* a : menu->actions())
            items << a->text();
        EXPECT_TRUE(items.contains("Voice") && items.contains("Faster")) << items.join(", ").toStdString();
        QStringList told; // what a screen reader finds in the menu, each time it opens
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(menu);
        for (int i = 0; i < access->childCount(); ++i)
            if (QAccessibleInterface* item = access->child(i); item && item->isValid())
                told << item->text(QAccessible::Name);
        EXPECT_TRUE(told.contains("Voice") && told.contains("Faster")) << told.join(", ").toStdString();
        // The caret's rectangle is in the viewport's coordinates, so it is mapped from the
        // viewport and not from the view, whose frame would shift it.
        const QRect caret = window->riched->cursorRect();
        // QRect::bottom() is the last row inside the rectangle, hence + 1 for the row below the
        // caret. A control's height() is already one past its last row: 20 rows are 0 to 19, and
        // 20 lies just below.
        const QPoint expected =
            focus == window->riched
                ? window->riched->viewport()->mapToGlobal(QPoint(caret.left(), caret.bottom() + 1))
                : focus->mapToGlobal(QPoint(0, focus->height()));
        const QRect shown = menu->geometry();
        EXPECT_NEAR(shown.top(), expected.y(), 2);
        // Sideways the point need only fall within the menu's width, since a menu near the
        // screen's edge is moved to fit.
        EXPECT_TRUE(shown.left() <= expected.x() && expected.x() <= shown.right())
            << shown.left() << ".." << shown.right() << " " << expected.x();
        menu->close();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "one menu";
        delete menu; // gone before the next opens, as for a person
        EXPECT_EQ(QApplication::focusWidget(), focus);
    }
}

TEST_F(KeyboardAccess, AScreenReaderIsToldTheNamesRolesShortcutsAndTheBooksTextAndCaret) {
    OpenActive();
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(window.get());
    EXPECT_EQ(access->role(), QAccessible::Window);
    // The spoken name is the title without its leading space.
    EXPECT_EQ(access->text(QAccessible::Name), "Recitron for Tolliver's \"Pathwend\"");
    EXPECT_EQ(window->windowTitle(), " Recitron for Tolliver's \"Pathwend\"");

    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(window->pnlSpeaking);
    EXPECT_EQ(panel->role(), QAccessible::Grouping);
    EXPECT_EQ(panel->text(QAccessible::Name), "Links");

    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(window->riched);
    EXPECT_EQ(view->role(), QAccessible::EditableText);
    EXPECT_EQ(view->text(QAccessible::Name), "Pathwend, by Tolliver");
    EXPECT_TRUE(view->state().readOnly);
    QAccessibleTextInterface* text = view->textInterface();
    ASSERT_NE(text, nullptr);
    // The book view counts CR LF as two characters, while the accessible text has a single line
    // feed there. Only the start is compared, because the end-of-book marker follows.
    EXPECT_TRUE(text->text(0, text->characterCount()).startsWith("First paragraph.\nSecond paragraph."));
    window->riched->SetSelStart(18);       // after "First paragraph.\r\n"
    EXPECT_EQ(text->cursorPosition(), 17); // Qt counts a paragraph's end as one character

    const struct {
        QPushButton* button;
        const char* name;
        const char* keys;
    } buttons[] = {{window->btnRead, "Read", "Alt+R"},
                   {window->btnStop, "Stop", "Alt+S"},
                   {window->btnSetBookmark, "Set Bookmark", "Alt+B"},
                   {window->btnGoToBookmark, "Go To Bookmark", "Alt+G"},
                   {window->btnIncreaseFont, "Font Size +", "Alt+F"},
                   {window->btnClose, "Close", "Alt+C"}};
    for (const auto& b : buttons) {
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(b.button);
        EXPECT_EQ(button->role(), QAccessible::Button) << b.name;
        EXPECT_EQ(button->text(QAccessible::Name), b.name);
        // The whole list is compared, so a button with a second shortcut, or with none, fails too.
        EXPECT_EQ(button->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
                  QStringList{b.keys})
            << b.name;
    }

    for (const LinkLabel& l : LinkLabels) {
        SCOPED_TRACE(l.name);
        QAccessibleInterface* link =
            QAccessible::queryAccessibleInterface(window->findChild<QLabel*>(l.name));
        EXPECT_EQ(link->role(), QAccessible::Link);
        EXPECT_EQ(link->text(QAccessible::Name), QString::fromUtf8(l.caption));
        EXPECT_EQ(link->text(QAccessible::Description), QString::fromUtf8(l.url));
        // Cleared for each link, so the comparison below shows that one press opened this link's
        // address, once, and nothing else.
        opened.clear();
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(opened, std::vector<QString>{QString::fromUtf8(l.url)});
    }
}

// A screen reader's walk of the tree meets the controls in the order Tab goes through them.
TEST_F(KeyboardAccess, TheAccessibilityTreeIsInTabOrder) {
    OpenActive();
    std::vector<QAccessibleInterface*> tabbed; // from the book view, once round
    QWidget* focus = window->riched;
    // The focus chain is a ring through all the window's widgets, also those that Tab skips, so
    // the policy is tested for each. The test comes before the step so that the book view itself
    // is counted and the loop ends on returning to it.
    do {
        if (focus->focusPolicy() & Qt::TabFocus)
            tabbed.push_back(QAccessible::queryAccessibleInterface(focus));
        focus = focus->nextInFocusChain();
    } while (focus != window->riched);
    std::vector<QAccessibleInterface*> walked; // depth first, of those Tab reaches
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        // Comparing pointers works because Qt keeps one accessible interface per object and
        // returns the same one for each query.
        if (std::find(tabbed.begin(), tabbed.end(), node) != tabbed.end()) walked.push_back(node);
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(window.get()));
    // The orders are compared as joined names so that a failure prints both in readable form. The
    // count of 17 below keeps two equally short lists from passing.
    const auto names = [](const std::vector<QAccessibleInterface*>& nodes) {
        QStringList list;
        for (QAccessibleInterface* node : nodes)
            list << node->text(QAccessible::Name);
        return list.join(" | ").toStdString();
    };
    EXPECT_EQ(tabbed.size(), 17u); // the view, six buttons, ten links
    EXPECT_EQ(names(walked), names(tabbed));
}

TEST_F(KeyboardAccess, EnterOrSpaceOnAFocusedLinkOpensIt) {
    OpenActive();
    window->lblemail->setFocus();
    QTest::keyClick(window->lblemail, Qt::Key_Return);
    window->lblQuillaby->setFocus();
    QTest::keyClick(window->lblQuillaby, Qt::Key_Space);
    // The whole record is compared in order: each key press opens its link exactly once.
    EXPECT_EQ(opened,
              (std::vector<QString>{"mailto:tolliver@example.net", "https://recitron.example.org/quillaby"}));
}

TEST_F(KeyboardAccess, TheReadingStateIsDescribed) {
    std::vector<QString> whileSpeaking;
    // Runs inside the click on Read, which returns only when the pass is over. Each call adds the
    // window's description, then the button's, so front() is the window's at the first call and
    // back() the button's at the last.
    engine->whileSpeaking = [&](size_t) {
        whileSpeaking.push_back(
            QAccessible::queryAccessibleInterface(window.get())->text(QAccessible::Description));
        whileSpeaking.push_back(window->btnRead->accessibleDescription());
    };
    OpenActive();
    EXPECT_EQ(window->accessibleDescription(), "Not reading");
    window->btnRead->click();
    ASSERT_FALSE(whileSpeaking.empty());
    EXPECT_EQ(whileSpeaking.front(), "Reading aloud, Preface"); // a book without headings: all preface
    EXPECT_EQ(whileSpeaking.back(), "Reading aloud, Preface");
    EXPECT_EQ(window->accessibleDescription(), "Not reading");
    EXPECT_EQ(window->btnRead->accessibleDescription(), "Not reading");
}

// Every text against its background, and the focus mark against what lies around the control,
// on the darkest and the lightest colour the window can pick and on the one where black and white
// stand out least.
TEST_F(KeyboardAccess, TextAndTheFocusMarkStandOutOnTheWindowsColours) {
    // These are seeds, not colours. Seed 0 is the first candidate for all three, which is why the
    // search starts at 1; on a tie the smaller seed stays.
    uint32_t darkest = 0, lightest = 0, middle = 0;
    const auto luminance = [](uint32_t s) { return RelativeLuminance(RandomWindowColour(s)); };
    for (uint32_t s = 1; s < 20000; ++s) {
        if (luminance(s) < luminance(darkest)) darkest = s;
        if (luminance(s) > luminance(lightest)) lightest = s;
        // By the WCAG formula, black and white contrast equally with a colour of luminance 0.179:
        // 1.05 / 0.229 and 0.229 / 0.05 both give about 4.58.
        if (std::abs(luminance(s) - 0.179) < std::abs(luminance(middle) - 0.179)) middle = s;
    }
    for (const uint32_t s : {darkest, lightest, middle, 4711u}) {
        // Must be set before the window opens, which is when it picks its colour. The assertion
        // below makes sure that the ratios are measured on the colour meant.
        seed = s;
        SCOPED_TRACE(RandomWindowColour(s).name().toStdString());
        OpenActive();
        ASSERT_EQ(window->palette().color(QPalette::Window), RandomWindowColour(s));
        window->btnIncreaseFont->setEnabled(false); // as after the fourth press
        for (QLabel* label : window->findChildren<QLabel*>()) {
            // A label's text is judged against its parent's background, in whichever palette role
            // the parent paints it.
            const QWidget* under = label->parentWidget();
            EXPECT_GE(ContrastRatio(label->palette().color(QPalette::WindowText),
                                    under->palette().color(under->backgroundRole())),
                      TextContrast)
                << label->objectName().toStdString();
        }
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            const QPalette& palette = button->palette();
            // A disabled button draws from another colour group. With Font Size + disabled above,
            // that group is measured as well as the active one.
            const QPalette::ColorGroup group = button->isEnabled() ? QPalette::Active : QPalette::Disabled;
            EXPECT_GE(ContrastRatio(palette.color(group, QPalette::ButtonText),
                                    palette.color(group, QPalette::Button)),
                      TextContrast)
                << button->objectName().toStdString();
        }
        const QPalette& view = window->riched->palette();
        EXPECT_GE(ContrastRatio(view.color(QPalette::Text), view.color(QPalette::Base)), TextContrast);
        EXPECT_GE(ContrastRatio(view.color(QPalette::HighlightedText), view.color(QPalette::Highlight)),
                  TextContrast);

        auto* mark = window->findChild<FocusMark*>();
        ASSERT_NE(mark, nullptr);
        // A button, the book view and a link: the mark must move with the focus at once, as no
        // events are processed between setFocus and the check. Its colour is compared with the
        // parent's, since it is seen against what surrounds the control.
        for (QWidget* focus :
             std::vector<QWidget*>{window->btnRead, window->riched, window->lblTolliverLink}) {
            focus->setFocus();
            EXPECT_EQ(mark->Marked(), focus);
            EXPECT_GE(ContrastRatio(mark->Colour(), focus->parentWidget()->palette().color(QPalette::Window)),
                      MarkContrast)
                << focus->objectName().toStdString();
        }
        // Ends this round's window so that the next seed gets a new one.
        Close();
    }
}

} // namespace
} // namespace pathwend
