// Where listening goes on: the place stored as a pass goes, a sentence heard to its last word
// counted as heard, the end of the book, the place shown in the upper third of the view, and the
// window's controls acting while a sentence is spoken.
#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <optional>

#include "platform/ProfileFile.h"
#include "resources/PathwendConst.h"
#include "tests/window/WindowFixture.h"
#include "window/FollowAlong.h"
#include "window/ListeningMenu.h"

namespace pathwend {
namespace {

using test::Until;

using test::WindowTest;
using test::WordEngine;

const std::string Book = "Alpha one is here. Alpha two is here.\n"
                         "Beta one is here.\n"
                         "Gamma one is here.\n" +
                         std::string(EndOfBookMarker) + "at last.\n";

struct ListeningPlace : WindowTest {
    std::shared_ptr<WordEngine> words = std::make_shared<WordEngine>();
    ListeningPlace() { engine = words; }

    int32_t Place(const char* phrase) {
        return window->riched->FindText(phrase, 0, window->riched->TextLength());
    }
    // The place in the settings file; -1 when there is none.
    int32_t Stored() const {
        return ProfileParseInteger(ProfileGetString(Settings(), "Reading", "Position"), -1);
    }
    // Whether the line of position lies in the upper third of the view.
    bool InUpperThird(int32_t position) {
        QTextCursor at(window->riched->document());
        at.setPosition(window->riched->ToWidgetPosition(position));
        const QRect line = window->riched->cursorRect(at);
        return line.top() >= 0 && line.bottom() < window->riched->viewport()->height() / 3;
    }
};

// Each paragraph's start is stored while it is heard: a crash goes back no further than that.
TEST_F(ListeningPlace, ThePlaceIsStoredAtEachParagraphAsListeningGoes) {
    Open(Book);
    std::vector<std::string> storedWhileHeard;
    engine->whileSpeaking = [&](size_t) {
        const std::string& text = engine->spoken.back();
        for (const char* paragraph : {"Alpha one", "Beta one", "Gamma one"})
            if (text.find(paragraph) != std::string::npos) {
                const int32_t start = Place(paragraph);
                if (Until([&] { return Stored() == start; })) storedWhileHeard.push_back(paragraph);
            }
    };
    window->btnRead->click();
    EXPECT_EQ(storedWhileHeard, (std::vector<std::string>{"Alpha one", "Beta one", "Gamma one"}));
    EXPECT_EQ(ProfileGetString(Settings(), "Reading", "Book").value_or("").size(), 16u);
    EXPECT_TRUE(errors.empty());
}

// Stopped in the pause after a sentence's last word, listening goes on with the next sentence;
// stopped before its last word, or once the sentence is cut and goes on again (from its first word
// or from its last, not yet heard out), with the sentence itself.
TEST_F(ListeningPlace, ASentenceHeardToItsLastWordCountsAsHeard) {
    const struct {
        const char* what;
        size_t wordsBeforeStop; // counted from the sentence's last word back: 0 after it
        std::optional<size_t> heardAgainFrom; // then cut and heard again from this word on
        const char* resumesAt;
    } cases[] = {
        {"after the last word", 0, std::nullopt, "Alpha two"},
        {"before the last word", 1, std::nullopt, "Alpha one"},
        {"after the last word, heard again from its first", 0, 0, "Alpha one"},
        {"after the last word, heard again from it", 0, 3, "Alpha one"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Open(Book, ""); // no place stored: from the top
        engine->spoken.clear();
        QElapsedTimer sentence;
        engine->whileSpeaking = [&](size_t) { sentence.start(); };
        words->afterWord = [&](size_t n, size_t word) {
            const size_t count =
                test::WordsOf(QString::fromStdString(engine->spoken.back()).toStdU16String()).size();
            if (n != 1 || word + 1 + c.wordsBeforeStop != count) return;
            // The last word is heard out once a word's average time has passed since its start:
            // waiting as long as the whole sentence has taken so far is more than that.
            if (c.wordsBeforeStop == 0) QTest::qWait(static_cast<int>(sentence.elapsed()) + 1);
            if (c.heardAgainFrom) {
                const std::u16string sapi = QString::fromStdString(engine->spoken.back()).toStdU16String();
                words->HeardAgainFrom(sapi, *c.heardAgainFrom);
                EXPECT_EQ(window->followAlong->Word().begin,
                          Place(*c.heardAgainFrom == 0 ? "Alpha one" : "here. Alpha two"));
            }
            window->btnStop->click();
        };
        window->btnRead->click();
        EXPECT_EQ(engine->spoken.size(), 1u);
        EXPECT_EQ(window->riched->SelStart(), Place(c.resumesAt));
        Close();
        Open(std::nullopt);
        EXPECT_EQ(window->riched->SelStart(), Place(c.resumesAt));
        Close();
    }
}

// At the end of the book the status line says so, the marks and the selection are gone, and Read
// (now, and after a restart) starts from the top.
TEST_F(ListeningPlace, TheEndOfTheBookIsSaidAndReadStartsAgainAtTheTop) {
    Open(Book);
    Show();
    window->riched->SetSelStart(Place("Gamma one"));
    window->btnRead->click();
    ASSERT_EQ(engine->spoken.size(), 2u);
    EXPECT_TRUE(window->pnlStatus->isVisible());
    EXPECT_TRUE(window->lblStatus->text().startsWith("End of the book"))
        << window->lblStatus->text().toStdString();
    EXPECT_EQ(window->riched->SelStart(), 0);
    EXPECT_EQ(window->riched->SelLength(), 0);
    EXPECT_EQ(window->followAlong->Sentence().Length(), 0);
    Close();

    Open(std::nullopt);
    Show();
    EXPECT_EQ(window->riched->SelStart(), 0);
    engine->spoken.clear();
    engine->whileSpeaking = [&](size_t) { window->btnStop->click(); };
    window->btnRead->click();
    ASSERT_EQ(engine->spoken.size(), 1u);
    EXPECT_NE(engine->spoken[0].find("Alpha one"), std::string::npos) << engine->spoken[0];
    EXPECT_FALSE(window->pnlStatus->isVisible());
    EXPECT_TRUE(errors.empty());
}

// A restored place and a chosen chapter show their line in the upper third of the view, not on
// its last line: deep in the shipped book, whose view lays itself out in parts.
TEST_F(ListeningPlace, ARestoredPlaceAndAChosenChapterShowInTheUpperThird) {
    PathwendOptions options = Options();
    options.bookPath = PATHWEND_SOURCE_DIR "/resources/Pathwend.rtf";
    Open(std::nullopt, std::nullopt, options);
    Show();
    const int32_t restored = Place("CHAPTER IX\r") + 3000;
    window->riched->SetSelStart(restored);
    Close();
    Open(std::nullopt, std::nullopt, options);
    Show();
    ASSERT_EQ(window->riched->SelStart(), restored);
    EXPECT_TRUE(Until([&] { return InUpperThird(restored); }));

    window->Listening().NextChapterAction()->trigger();
    const int32_t chapter = Place("CHAPTER X\r");
    ASSERT_EQ(window->riched->SelStart(), chapter);
    EXPECT_TRUE(InUpperThird(chapter));
}

// Font Size + and Set Bookmark act while the sentence is still spoken, and the sentence stays in
// view.
TEST_F(ListeningPlace, FontSizeAndBookmarkActDuringASentence) {
    Open(Book);
    Show();
    const double before = window->riched->DefaultFontPointSize();
    bool enlargedWhileSpeaking = false, bookmarkedWhileSpeaking = false, sentenceInView = false;
    engine->whileSpeaking = [&](size_t n) {
        if (n != 1) return;
        QTest::mouseClick(window->btnIncreaseFont, Qt::LeftButton);
        QTest::mouseClick(window->btnSetBookmark, Qt::LeftButton);
        enlargedWhileSpeaking = engine->depth == 1 && window->riched->DefaultFontPointSize() > before;
        bookmarkedWhileSpeaking = engine->depth == 1 && ProfileGetString(Settings(), "Bookmarks", "Cursor");
        QTextCursor at(window->riched->document());
        at.setPosition(window->riched->ToWidgetPosition(window->followAlong->Sentence().begin));
        const QRect line = window->riched->cursorRect(at);
        sentenceInView = line.top() >= 0 && line.bottom() < window->riched->viewport()->height();
        window->btnStop->click();
    };
    window->btnRead->click();
    EXPECT_TRUE(enlargedWhileSpeaking);
    EXPECT_TRUE(bookmarkedWhileSpeaking);
    EXPECT_TRUE(sentenceInView);
    EXPECT_EQ(engine->spoken.size(), 1u);
}

} // namespace
} // namespace pathwend
