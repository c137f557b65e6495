// Follow along in the window: the sentence and the word being spoken marked on the book's own
// text over the paragraph's selection, the view following the sentence, the marks removed when
// the pass ends and kept on their words through a change of font.
#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>

#include "resources/PathwendConst.h"
#include "tests/window/WindowFixture.h"
#include "window/FollowAlong.h"

namespace pathwend {
namespace {

using test::WindowTest;
using test::WordEngine;
using test::WordsOf;

struct FollowAlongTest : WindowTest {
    std::shared_ptr<WordEngine> words = std::make_shared<WordEngine>();
    FollowAlongTest() { engine = words; }

    std::string Marked(TextSpan span) const {
        return window->riched->Text().substr(static_cast<size_t>(span.begin),
                                             static_cast<size_t>(span.Length()));
    }
};

// Every book ends with the end-of-book marker, which ends the pass.
std::string WithEnd(const std::string& book) {
    return book + std::string(EndOfBookMarker) + "at last.\n";
}

TEST_F(FollowAlongTest, MarksTheSentenceAndTheWordOnTheBooksTextOverTheSelection) {
    Open(WithEnd("Mr. Hale met Dr. Ames at 4:30 today. They talked.\n"));
    Show();
    std::vector<std::string> sentences, marked;
    std::vector<std::string> selections;
    words->afterWord = [&](size_t sentence, size_t) {
        if (sentence > 2) return;
        if (sentences.empty() || sentences.back() != Marked(window->followAlong->Sentence()))
            sentences.push_back(Marked(window->followAlong->Sentence()));
        marked.push_back(Marked(window->followAlong->Word()));
        selections.push_back(window->riched->SelText());
        EXPECT_FALSE(window->followAlong->WordRects().isEmpty());
        EXPECT_FALSE(window->followAlong->SentenceRects().isEmpty());
    };
    window->btnRead->click();
    EXPECT_EQ(sentences, (std::vector<std::string>{"Mr. Hale met Dr. Ames at 4:30 today.", "They talked."}));
    EXPECT_EQ(marked, (std::vector<std::string>{"Mr.", "Hale", "met", "Dr.", "Ames", "at", "4:30", "4:30",
                                                "today", "They", "talked"}));
    // The paragraph's selection, and with it the caret, is the pass's as before.
    for (const std::string& selection : selections)
        EXPECT_EQ(selection, "Mr. Hale met Dr. Ames at 4:30 today. They talked.\r\n");
    // The end of the book: the pass ended, the marks are gone.
    EXPECT_TRUE(window->followAlong->Sentence().Empty());
    EXPECT_TRUE(window->followAlong->SentenceRects().isEmpty());
}

TEST_F(FollowAlongTest, StrayWordEventsNeverMoveTheMarkBackOrOutOfTheSentence) {
    Open(WithEnd("First words here. Second words there.\n"));
    // Each sentence: its last word, then its first (out of order), then past the end of the text.
    words->words = [](const std::u16string& sapi) {
        auto all = WordsOf(sapi);
        return std::vector<std::pair<size_t, size_t>>{
            all.back(), all.front(), {sapi.size() + 5, sapi.size() + 9}};
    };
    std::vector<std::string> marked;
    std::vector<TextSpan> spans;
    words->afterWord = [&](size_t sentence, size_t) {
        if (sentence > 2) return;
        marked.push_back(Marked(window->followAlong->Word()));
        spans.push_back(window->followAlong->Sentence());
    };
    window->btnRead->click();
    EXPECT_EQ(marked, (std::vector<std::string>{"here", "here", "here", "there", "there", "there"}));
    ASSERT_EQ(spans.size(), 6u);
    EXPECT_LE(spans[0].end, spans[3].begin) << "the second sentence starts after the first";
}

TEST_F(FollowAlongTest, StopAndCloseRemoveTheMarks) {
    Open("One. Two. Three.\nFour.\n");
    words->afterWord = [&](size_t sentence, size_t) {
        if (sentence == 1) window->btnStop->click();
    };
    window->btnRead->click();
    EXPECT_EQ(words->spoken.size(), 1u); // Stop cut the sentence
    EXPECT_TRUE(window->followAlong->Sentence().Empty());

    bool closed = false;
    words->afterWord = [&](size_t, size_t) {
        if (closed) return;
        EXPECT_FALSE(window->followAlong->Sentence().Empty());
        closed = true;
        window->close();
        EXPECT_TRUE(window->followAlong->Sentence().Empty());
    };
    window->btnRead->click();
    EXPECT_TRUE(closed);
}

TEST_F(FollowAlongTest, AFontChangeDuringASentenceKeepsTheMarksOnTheirWords) {
    Open(WithEnd("The quick brown fox jumps over the lazy dog. It ran.\n"));
    Show();
    QRectF before, after;
    std::string markedAfter;
    words->afterWord = [&](size_t sentence, size_t word) {
        if (sentence != 1) return;
        if (word == 3) { // "fox"
            before = window->followAlong->WordRects().front();
            window->btnIncreaseFontClick();
            QApplication::processEvents();
        }
        if (word == 4) { // "jumps", in the new font
            after = window->followAlong->WordRects().front();
            markedAfter = Marked(window->followAlong->Word());
            // The mark's middle lies on the marked word in the new layout.
            const QTextCursor at = window->riched->cursorForPosition(after.center().toPoint());
            const int32_t pos = window->riched->FromWidgetPosition(at.position());
            EXPECT_GE(pos, window->followAlong->Word().begin);
            EXPECT_LE(pos, window->followAlong->Word().end);
        }
    };
    window->btnRead->click();
    EXPECT_EQ(markedAfter, "jumps");
    EXPECT_GT(after.height(), before.height() * 1.2) << "the marks did not follow the new layout";
}

TEST_F(FollowAlongTest, TheViewFollowsTheSentenceUnlessTheReaderScrolledAway) {
    std::string book;
    for (int i = 0; i < 80; ++i)
        book += "Line " + std::to_string(i) + " of the book.\n";
    // Taller than the view: its end, where the caret is, and its start are not in sight together.
    book += "The long paragraph starts here.";
    for (int i = 0; i < 80; ++i)
        book += " More words follow in this long paragraph.";
    Open(WithEnd(book + "\n"));
    Show();
    QScrollBar& bar = *window->riched->verticalScrollBar();
    const int viewHeight = window->riched->viewport()->height();
    int scrolledAwayIn = 0; // the sentence during which the reader scrolled to the top
    size_t checked = 0;
    words->afterWord = [&](size_t sentence, size_t word) {
        if (sentence > 4) return;
        if (scrolledAwayIn == static_cast<int>(sentence)) {
            EXPECT_EQ(bar.value(), 0) << "the view jumped back during sentence " << sentence;
            return;
        }
        for (const QRectF& rect : window->followAlong->SentenceRects()) {
            EXPECT_GE(rect.top(), 0) << "sentence " << sentence;
            EXPECT_LE(rect.bottom(), viewHeight) << "sentence " << sentence;
            ++checked;
        }
        if (sentence == 2 && word == 0) {
            bar.setValue(0); // the reader scrolls to the top during "The long paragraph starts here."
            scrolledAwayIn = 2;
        }
    };
    window->riched->SetSelStart(static_cast<int32_t>(window->riched->Text().find("Line 79")));
    window->btnRead->click();
    EXPECT_GT(checked, 10u);
}

} // namespace
} // namespace pathwend
