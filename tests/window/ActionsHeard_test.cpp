// Every action says what it did on the status line, which assistive technology hears as a
// status bar (the change events are seen over AT-SPI in tests/e2e/accessibility.sh); the context menu opens
// on its first item; focus that has to move goes back one control; and the colours of the menus and of the
// word being heard read well.
#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "platform/widgets/Contrast.h"
#include "platform/widgets/TLinkLabel.h"
#include "platform/widgets/TStatusLabel.h"
#include "resources/PathwendConst.h"
#include "tests/window/WindowFixture.h"
#include "window/FollowAlong.h"
#include "window/ListeningMenu.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace pathwend {
namespace {

using test::WindowTest;

const std::string Book = "A preface.\n"
                         "CHAPTER I\n"
                         "Alpha one. Alpha two is a sentence long enough that the status line shows only "
                         "its first words.\n"
                         "CHAPTER II\n"
                         "Gamma one.\n" +
                         std::string(EndOfBookMarker) + "delta.\n";

struct ActionsHeard : WindowTest {
    void OpenActive() {
        PathwendOptions options = Options();
        options.voices = {[] {
                              return std::vector<std::string>{"en-us", "en-029", "en-gb"};
                          },
                          [](std::string_view name) -> VoiceCheck {
                              return {std::string(name), {}};
                          }};
        // Two voices whose labels read alike.
        options.voices.label = [](const std::string& name) {
            return name == "en-us" ? std::string("English (America)") : std::string("English");
        };
        Open(Book, std::nullopt, std::move(options));
        Show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    int32_t Place(const char* phrase) {
        return window->riched->FindText(phrase, 0, window->riched->TextLength());
    }
    // The popup menu shown now, waited for.
    static QMenu* ShownMenu() {
        for (int i = 0; i < 100 && !qobject_cast<QMenu*>(QApplication::activePopupWidget()); ++i)
            QTest::qWait(20);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    static QAction* Item(QMenu& menu, const QString& text) {
        for (QAction* action : menu.actions())
            if (action->text() == text) return action;
        return nullptr;
    }
};

TEST_F(ActionsHeard, EveryActionSaysOnTheStatusLineWhatItDid) {
    OpenActive();
    QAccessibleInterface* status = QAccessible::queryAccessibleInterface(window->lblStatus);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->role(), QAccessible::StatusBar);

    const auto key = [](QKeyCombination keys) {
        QTest::keyClick(QApplication::focusWidget(), keys.key(), keys.keyboardModifiers());
    };
    const auto chapterFromMenu = [this](const char* name) {
        QMenu menu;
        window->Listening().AddTo(menu);
        QMenu* chapters = menu.findChild<QMenu*>("chaptersMenu");
        ASSERT_NE(chapters, nullptr);
        QAction* item = Item(*chapters, name);
        ASSERT_NE(item, nullptr);
        item->trigger();
    };
    const struct {
        const char* action;
        std::function<void()> act;
        QString said;
    } cases[] = {
        {"Set Bookmark (Alt+B) in Chapter I",
         [&] {
             window->riched->SetSelStart(Place("Alpha one"));
             key(Qt::ALT | Qt::Key_B);
         },
         "Bookmark set in Chapter I."},
        {"Ctrl+PageDown", [&] { key(Qt::CTRL | Qt::Key_PageDown); }, "Chapter II"},
        {"Ctrl+PageDown at the last chapter", [&] { key(Qt::CTRL | Qt::Key_PageDown); },
         "At the last chapter."},
        {"Go To Bookmark (Alt+G)", [&] { key(Qt::ALT | Qt::Key_G); }, "At the bookmark, in Chapter I."},
        {"Ctrl+PageUp: the start of this chapter", [&] { key(Qt::CTRL | Qt::Key_PageUp); }, "Chapter I"},
        {"Ctrl+PageUp from there", [&] { key(Qt::CTRL | Qt::Key_PageUp); }, "Preface"},
        {"Ctrl+PageUp at the preface", [&] { key(Qt::CTRL | Qt::Key_PageUp); }, "At the first chapter."},
        {"a chapter from the menu", [&] { chapterFromMenu("Chapter II"); }, "Chapter II"},
        {"Alt+Left at the first sentence",
         [&] {
             window->riched->SetSelStart(0);
             key(Qt::ALT | Qt::Key_Left);
         },
         "At the first sentence."},
        {"Alt+Right to a short sentence",
         [&] {
             window->riched->SetSelStart(Place("CHAPTER I\r"));
             key(Qt::ALT | Qt::Key_Right);
         },
         "Alpha one."},
        {"Alt+Right to a long sentence: its first words", [&] { key(Qt::ALT | Qt::Key_Right); },
         "Alpha two is a sentence long enough that the status line\u2026"},
        {"Font Size + (Alt+F)", [&] { key(Qt::ALT | Qt::Key_F); }, "Font size 16 points."},
        {"Ctrl+Up", [&] { key(Qt::CTRL | Qt::Key_Up); }, "Speed 200 words per minute."},
        {"Ctrl+0", [&] { key(Qt::CTRL | Qt::Key_0); }, "Speed 175 words per minute, normal."},
        {"a voice", [&] { window->Voice().ChooseNarrator("en-us"); }, "Voice: English (America)."},
        {"a message longer than the book view is wide",
         [&] { window->ShowStatus(QString("Could not open https://recitron.example.org/").repeated(4)); },
         QString("Could not open https://recitron.example.org/").repeated(4)},
        {"a dialogue voice", [&] { window->Voice().ChooseDialogue("en-gb"); }, "Dialogue voice: English."},
        {"the narrator's voice for dialogue", [&] { window->Voice().ChooseDialogue(""); },
         "Dialogue voice: same as narrator."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        c.act();
        EXPECT_EQ(window->lblStatus->Said(), c.said);
        EXPECT_EQ(window->lblStatus->toolTip(), c.said);
        EXPECT_TRUE(window->pnlStatus->isVisible());
        EXPECT_EQ(status->text(QAccessible::Name), c.said);
        // On screen whole, in the desktop's normal text size, growing or wrapping as it needs.
        EXPECT_EQ(window->lblStatus->text(), c.said);
        EXPECT_GE(QFontInfo(window->lblStatus->font()).pixelSize(),
                  QFontInfo(QApplication::font()).pixelSize());
        const QRect room = window->lblStatus->contentsRect();
        EXPECT_TRUE(room.contains(QFontMetrics(window->lblStatus->font())
                                      .boundingRect(room, Qt::TextWordWrap | Qt::AlignCenter, c.said)))
            << room.width() << "x" << room.height();
        EXPECT_TRUE(window->rect().contains(window->pnlStatus->geometry()));
        // A notification inside the status bar, named by the message, shows for assistive technology.
        QAccessibleInterface* notice = QAccessible::queryAccessibleInterface(window->lblStatus->Notice());
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->role(), QAccessible::Notification);
        EXPECT_EQ(notice->text(QAccessible::Name), c.said);
        EXPECT_EQ(notice->parent()->role(), QAccessible::StatusBar);
    }
    EXPECT_TRUE(errors.empty());
}

// The desktop's opener as it really runs: xdg-open on PATH, here one that finds no browser.
TEST_F(ActionsHeard, AFailedLinkIsSaidWithItsAddressWhichIsOnTheClipboard) {
    SKIP_WHERE_QT_CANNOT_START_A_PROCESS();
    OpenActive();
    SetUrlHandler({});
    QTemporaryDir bin;
    test::WriteFile(bin.filePath("xdg-open"),
                    "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
    QFile(bin.filePath("xdg-open")).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit());
    auto* link = static_cast<TLinkLabel*>(window->lblTolliverLink);
    link->setFocus();
    QTest::keyClick(link, Qt::Key_Return);
    const QString url = link->Url();
    EXPECT_EQ(window->lblStatus->Said(), "Opening " + url);
    EXPECT_TRUE(test::Until([&] { return window->lblStatus->Said().startsWith("Could not"); }));
    qputenv("PATH", path);
    EXPECT_EQ(window->lblStatus->Said(), "Could not open " + url + ": no method available for opening '" +
                                             url + "'. The address is on the clipboard.");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), url);
    EXPECT_TRUE(errors.empty());
}

// Return on Font Size +, as a keyboard user presses it: at the largest size the button is off,
// and the focus goes back one control (the last link) instead of on to Close.
TEST_F(ActionsHeard, FocusLeavingADisabledButtonGoesBackOneControlAndIsSaid) {
    OpenActive();
    window->btnIncreaseFont->setFocus();
    for (int press = 0; press < 4; ++press)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(window->btnIncreaseFont->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), window->lblemail);
    EXPECT_EQ(window->lblStatus->Said(),
              "Font size 48 points, the largest. Font Size + is off; the focus is on " +
                  window->lblemail->text() + ".");
}

TEST_F(ActionsHeard, TheContextMenuOpensOnItsFirstItemWithAHighlightThatReads) {
    OpenActive();
    window->btnRead->setFocus();
    QTest::keyClick(window->btnRead, Qt::Key_F10, Qt::ShiftModifier);
    QMenu* menu = ShownMenu();
    ASSERT_NE(menu, nullptr);
    QAction* first = nullptr;
    for (QAction* action : menu->actions())
        if (!first && action->isEnabled() && !action->isSeparator()) first = action;
    EXPECT_EQ(menu->activeAction(), first);
    ASSERT_NE(first, nullptr);
    // The menu and each submenu, highlighted item and plain ones.
    std::vector<QMenu*> menus{menu};
    for (QMenu* sub : menu->findChildren<QMenu*>())
        menus.push_back(sub);
    EXPECT_GE(menus.size(), 5u);
    for (QMenu* m : menus) {
        SCOPED_TRACE(m->title().toStdString());
        const QPalette& p = m->palette();
        EXPECT_GE(ContrastRatio(p.color(QPalette::HighlightedText), p.color(QPalette::Highlight)),
                  TextContrast);
        EXPECT_GE(ContrastRatio(p.color(QPalette::WindowText), p.color(QPalette::Window)), TextContrast);
        EXPECT_GE(ContrastRatio(p.color(QPalette::Text), p.color(QPalette::Base)), TextContrast);
    }
    // Voices whose labels read alike carry their names.
    QMenu* voices = menu->findChild<QMenu*>("voiceMenu");
    ASSERT_NE(voices, nullptr);
    QStringList labels;
    for (QAction* action : voices->actions())
        if (!action->isSeparator()) labels << action->text();
    EXPECT_EQ(labels, (QStringList{"English (America)", "English (en-029)", "English (en-gb)"}));
    menu->close();
    delete menu;
}

// The word's tint lies under the text: every text colour of the book reads on it, and on the
// sentence's.
TEST_F(ActionsHeard, TheBooksTextReadsOnTheMarksOfTheWordAndTheSentence) {
    const QColor bookText[] = {QColor(0, 0, 0), QColor(110, 38, 20), QColor(40, 60, 90)};
    for (const QColor& tint : {FollowAlong::WordTint, FollowAlong::SentenceTint})
        for (const QColor& text : bookText) {
            SCOPED_TRACE(tint.name().toStdString() + " " + text.name().toStdString());
            EXPECT_EQ(tint.alpha(), 255);
            EXPECT_GE(ContrastRatio(text, tint), TextContrast);
        }
}

// A dark desktop: a palette whose text views are black, and a style sheet that makes them so.
TEST_F(ActionsHeard, TheBookKeepsItsLightPageUnderADarkPaletteOrStyleSheet) {
    const QPalette before = QApplication::palette();
    const struct {
        const char* desktop;
        QString sheet;
    } cases[] = {
        {"dark palette", ""},
        {"dark style sheet", "QTextEdit { background-color: #101010; color: #101010; }"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktop);
        QPalette dark = before;
        dark.setColor(QPalette::Base, QColor(16, 16, 16));
        dark.setColor(QPalette::Text, QColor(16, 16, 16));
        QApplication::setPalette(dark);
        qApp->setStyleSheet(c.sheet);
        OpenActive();
        // The view's own drawing, away from the text: the right end of its first line's height.
        const QImage page = window->riched->viewport()->grab().toImage();
        const QColor blank = page.pixelColor(page.width() - 3, 2);
        EXPECT_GE(ContrastRatio(blank, Qt::black), 15.0) << blank.name().toStdString();
        const QPalette& view = window->riched->palette();
        EXPECT_GE(ContrastRatio(view.color(QPalette::Text), view.color(QPalette::Base)), TextContrast);
        window.reset();
        qApp->setStyleSheet({});
        QApplication::setPalette(before);
    }
}

// The glyphs of Font Size + and Close are drawn in the palette's button text colour: most of their
// line work stands out on the button (4.5:1) in a light theme and in a dark one (GTK's
// Adwaita-dark colours), also once the palette changes while the window is open.
TEST_F(ActionsHeard, TheGlyphsOfFontSizeAndCloseStandOutOnTheirButtonsInEveryTheme) {
    const QPalette before = QApplication::palette();
    const struct {
        const char* theme;
        QColor button, text;
    } themes[] = {
        {"light", QColor(0xef, 0xef, 0xef), Qt::black},
        {"Adwaita-dark", QColor(0x35, 0x35, 0x35), QColor(0xee, 0xee, 0xec)},
        {"light again", QColor(0xef, 0xef, 0xef), Qt::black},
    };
    OpenActive();
    for (const auto& t : themes) {
        SCOPED_TRACE(t.theme);
        QPalette palette = before;
        palette.setColor(QPalette::Button, t.button);
        palette.setColor(QPalette::ButtonText, t.text);
        QApplication::setPalette(palette);
        QCoreApplication::processEvents();
        for (QPushButton* button : {window->btnIncreaseFont, window->btnClose}) {
            SCOPED_TRACE(button->objectName().toStdString());
            const QImage glyph = button->icon().pixmap(button->iconSize()).toImage();
            int drawn = 0, standing = 0;
            for (int y = 0; y < glyph.height(); ++y)
                for (int x = 0; x < glyph.width(); ++x)
                    if (glyph.pixelColor(x, y).alpha() == 255) {
                        ++drawn;
                        standing += ContrastRatio(glyph.pixelColor(x, y), t.button) >= TextContrast;
                    }
            EXPECT_GE(standing, 30) << "of " << drawn;
        }
    }
    window.reset();
    QApplication::setPalette(before);
}

} // namespace
} // namespace pathwend
