// Set Bookmark and Go To Bookmark through the settings file: the first visible line, the caret
// and the two reading numbers, across runs and font sizes, with hand-edited values.
#include <QPushButton>
#include <QScrollBar>

#include "platform/ProfileFile.h"
#include "tests/window/WindowFixture.h"

namespace pathwend {
namespace {

using test::WindowTest;

// Three hundred paragraphs, numbered 0 to 299, make the book many times taller than the view, so a
// bookmark deep inside it needs real scrolling. A number is followed by a space: searching for
// "Paragraph 20 " with that space finds paragraph 20 and not 200.
std::string LongBook() {
    std::string book;
    for (int i = 0; i < 300; ++i)
        book += "Paragraph " + std::to_string(i) +
                " of the book, with words enough to fill the width of the view and wrap onto another line "
                "at the size the window starts with.\n";
    return book;
}

struct Bookmarks : WindowTest {
    int32_t Position(const std::string& what) {
        return window->riched->FindText(what, 0, window->riched->TextLength());
    }
    // Opens the window on the long book, shown so that its lines are laid out.
    void OpenBook(std::optional<std::string> settings = std::nullopt) {
        Open(LongBook(), settings);
        Show();
    }
    // SetSelStart places the caret and ScrollCaret then brings it into view, so FirstVisibleLine
    // read afterwards belongs to this caret.
    void PutCaret(int32_t position) {
        window->riched->SetSelStart(position);
        window->riched->ScrollCaret();
    }
    // The caret's whole rectangle must lie inside the viewport; a caret cut off at an edge counts
    // as not visible.
    bool CaretVisible() const {
        return window->riched->viewport()->rect().contains(window->riched->cursorRect());
    }
};

TEST_F(Bookmarks, ReturnsToTheSameLineAndCaretInALaterRun) {
    OpenBook();
    // Four characters on, the caret stands inside the word "Paragraph", so a return to the start
    // of the line or paragraph would not pass for the exact caret.
    const int32_t caret = Position("Paragraph 150 ") + 4;
    PutCaret(caret);
    const int32_t line = window->riched->FirstVisibleLine();
    ASSERT_GT(line, 0);
    // Neither number is what a missing bookmark gives (voice 0, chapter 1), so finding 2 and 5
    // later shows that they were read back.
    window->Reading().FLastVoice = 2;
    window->Reading().FLastChapter = 5;
    window->btnSetBookmark->click();

    const std::string settings = Settings();
    // find returns the offset of each key in the file, so rising offsets mean Line, Cursor,
    // LastVoice, LastChapter in that order.
    const size_t order[] = {settings.find("Line="), settings.find("Cursor="), settings.find("LastVoice="),
                            settings.find("LastChapter=")};
    EXPECT_TRUE(std::is_sorted(std::begin(order), std::end(order)) && order[0] != std::string::npos);
    Close();

    // The new window is opened without settings text, so line, caret and numbers have to come from
    // what the first run stored.
    OpenBook();
    window->btnGoToBookmark->click();
    EXPECT_EQ(window->riched->FirstVisibleLine(), line);
    EXPECT_EQ(window->riched->SelStart(), caret);
    EXPECT_EQ(window->riched->SelLength(), 0);
    EXPECT_EQ(window->Reading().FLastVoice, 2);
    EXPECT_EQ(window->Reading().FLastChapter, 5);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Bookmarks, WithAnotherFontTheCaretIsExactAndVisible) {
    OpenBook();
    const int32_t caret = Position("Paragraph 200 ");
    PutCaret(caret);
    window->btnSetBookmark->click();
    // Larger type wraps the paragraphs onto more lines, so the stored line number now names other
    // text. Only the caret is compared, and the view has to show it.
    window->btnIncreaseFont->click();
    window->btnIncreaseFont->click();
    PutCaret(0);
    window->btnGoToBookmark->click();
    EXPECT_EQ(window->riched->SelStart(), caret);
    EXPECT_TRUE(CaretVisible());
}

TEST_F(Bookmarks, ACaretScrolledOutOfViewComesBackIntoView) {
    OpenBook();
    const int32_t caret = Position("Paragraph 20 ");
    PutCaret(caret);
    window->riched->LineScroll(300); // the scroll bar moved without a click into the text
    ASSERT_FALSE(CaretVisible());
    // The bookmark now holds a line far below its caret. Going back to that line alone would leave
    // paragraph 20 out of sight, so the caret has to win.
    window->btnSetBookmark->click();
    PutCaret(0);
    window->btnGoToBookmark->click();
    EXPECT_EQ(window->riched->SelStart(), caret);
    EXPECT_TRUE(CaretVisible());
}

TEST_F(Bookmarks, WithoutABookmarkGoesToTheStartWithChapterOne) {
    // The file has a section, but none for bookmarks. The caret and both numbers are moved off
    // their defaults first, so the values after the click are its doing.
    OpenBook("[Metrics]\nLeft=1\n");
    PutCaret(Position("Paragraph 100 "));
    window->Reading().FLastVoice = 3;
    window->Reading().FLastChapter = 4;
    window->btnGoToBookmark->click();
    EXPECT_EQ(window->riched->SelStart(), 0);
    EXPECT_EQ(window->riched->FirstVisibleLine(), 0);
    EXPECT_EQ(window->Reading().FLastVoice, 0);
    EXPECT_EQ(window->Reading().FLastChapter, 1);
}

TEST_F(Bookmarks, HandEditedValues) {
    const struct {
        const char* name;
        const char* bookmark;
        const char* error; // nullptr: none
        bool caretAtEnd;   // otherwise at the start
        bool scrolled;     // the view moved, and the caret is in view
    } cases[] = {
        {"cursor beyond the end", "Cursor=99999999", nullptr, true, true},
        {"line beyond the last line", "Line=99999999\nCursor=99999999", nullptr, true, true},
        {"negative values", "Line=-5\nCursor=-7", nullptr, false, true},
        {"line minus first line overflows", "Line=-2147483648\nCursor=99999999\nLastVoice=3\nLastChapter=4",
         "Integer overflow.", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        OpenBook(std::string("[Bookmarks]\n") + c.bookmark + "\n");
        TRichEdit& view = *window->riched;
        view.LineScroll(1000000);
        const int32_t bottom = view.FirstVisibleLine();
        view.LineScroll(-bottom / 2);
        const int32_t before = view.FirstVisibleLine();

        window->btnGoToBookmark->click();
        EXPECT_EQ(errors, c.error ? std::vector<QString>{c.error} : std::vector<QString>{});
        EXPECT_EQ(view.SelStart(), c.caretAtEnd ? view.TextLength() : 0);
        EXPECT_LE(view.FirstVisibleLine(), bottom);
        EXPECT_EQ(view.FirstVisibleLine() != before, c.scrolled);
        if (c.scrolled) {
            EXPECT_TRUE(CaretVisible());
        }
        // The failed scroll does not undo the rest: the caret is at the end, and voice 3 and
        // chapter 4 are taken over although the error was reported.
        if (c.error) {
            EXPECT_EQ(window->Reading().FLastVoice, 3);
            EXPECT_EQ(window->Reading().FLastChapter, 4);
        }
        Close();
    }
}

TEST_F(Bookmarks, AnUnwritableSettingsFileIsReported) {
    // A path that runs through a regular file cannot be opened whatever rights the user has, so
    // the write fails even for root.
    test::WriteFile(folder.filePath("blocker"), "a file, not a folder");
    settingsPath = folder.filePath("blocker/pathwend.INI");
    OpenBook();
    window->btnSetBookmark->click();
    EXPECT_EQ(errors, std::vector<QString>{"Unable to write to " + settingsPath + ": Not a directory."});
    errors.clear();
}

} // namespace
} // namespace pathwend
