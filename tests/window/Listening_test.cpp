// Listening as with an audiobook: Stop cuts the sentence and Read goes on with it, the place is
// kept across runs, a pass starts at a whole word, moves by sentences and chapters, and the sleep
// timer's end of a chapter. The places themselves are tested headless in tests/reading.
#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "resources/PathwendConst.h"
#include "tests/window/WindowFixture.h"
#include "window/ListeningMenu.h"

namespace pathwend {
namespace {

using test::WindowTest;
using Sentences = std::vector<std::string>;

const std::string Book = "A preface.\n"
                         "CHAPTER I\n"
                         "Alpha one. Alpha two. Alpha three.\n"
                         "Beta one.\n"
                         "CHAPTER II\n"
                         "Gamma one.\n" +
                         std::string(EndOfBookMarker) + "delta.\n";

// Which of the book's sentences each spoken text holds, in order.
Sentences Heard(const std::vector<std::string>& spoken) {
    Sentences heard;
    for (const std::string& text : spoken) {
        std::string which = "?";
        for (const char* sentence : {"A preface", "Chapter One", "Alpha one", "Alpha two", "Alpha three",
                                     "Beta one", "Chapter Two", "Gamma one", "lay quiet"})
            if (text.find(sentence) != std::string::npos) which = sentence;
        heard.push_back(which);
    }
    return heard;
}

struct Listening : WindowTest {
    int32_t Place(const char* phrase) { return window->riched->FindText(phrase, 0, window->riched->TextLength()); }
    // Reads, doing what presses holds while the n-th sentence (1-based) is spoken, and stopping
    // while the sentence after the last press is spoken.
    Sentences Read(std::map<size_t, std::function<void()>> presses) {
        engine->spoken.clear();
        const size_t last = presses.empty() ? 1 : presses.rbegin()->first + 1;
        engine->whileSpeaking = [&, last](size_t n) {
            if (presses.count(n)) presses[n]();
            if (n == last) window->btnStop->click();
        };
        window->btnRead->click();
        return Heard(engine->spoken);
    }
    void Back() { window->Listening().SentenceBackAction()->trigger(); }
    void Forward() { window->Listening().SentenceForwardAction()->trigger(); }
};

TEST_F(Listening, ThePlaceIsKeptAcrossRuns) {
    Open(Book);
    window->riched->SetSelStart(Place("Alpha one"));
    EXPECT_EQ(Read({{1, [] {}}}), (Sentences{"Alpha one", "Alpha two"})); // Stop cuts "Alpha two"
    Close();
    EXPECT_NE(Settings().find("[Reading]"), std::string::npos);

    Open(std::nullopt);
    EXPECT_EQ(window->riched->SelStart(), Place("Alpha two"));
    EXPECT_EQ(window->Reading().FLastChapter, 1); // from the place, not from a heading heard
    EXPECT_EQ(Read({}), Sentences{"Alpha two"});
    EXPECT_TRUE(errors.empty());
}

// A stored place that does not fit this book: the top, and not a word about it.
TEST_F(Listening, AStoredPlaceThatDoesNotFitStartsAtTheTop) {
    Open(Book);
    window->riched->SetSelStart(Place("Beta one"));
    Close();
    const std::string stored = Settings();
    const std::string book = stored.substr(stored.find("Book="));
    const std::string cases[] = {
        "[Reading]\nPosition=-5\n" + book,
        "[Reading]\nPosition=99999999999999\n" + book,
        "[Reading]\nPosition=Alpha\n" + book,
        "[Reading]\nPosition=" + std::to_string(Book.size() + 20) + "\n" + book,
        "[Reading]\nPosition=20\nBook=0123456789abcdef\n",
        "[Reading]\nPosition=20\n",
    };
    for (const std::string& settings : cases) {
        SCOPED_TRACE(settings);
        Open(Book, settings);
        EXPECT_EQ(window->riched->SelStart(), 0);
        EXPECT_TRUE(errors.empty());
        Close();
    }
}

TEST_F(Listening, APassStartsAtAWholeWord) {
    Open(Book);
    window->riched->SetSelStart(Place("Alpha two") + 3);
    Read({});
    ASSERT_FALSE(engine->spoken.empty());
    EXPECT_NE(engine->spoken[0].find("Alpha two"), std::string::npos) << engine->spoken[0];
}

TEST_F(Listening, SentenceStepsDuringAPass) {
    const struct {
        const char* what;
        std::map<size_t, int> steps; // while the n-th sentence is spoken: steps back (<0) or on
        Sentences heard;
    } cases[] = {
        {"back", {{3, -1}}, {"Alpha one", "Alpha two", "Alpha three", "Alpha two"}},
        {"back twice", {{3, -2}}, {"Alpha one", "Alpha two", "Alpha three", "Alpha one"}},
        {"back over the paragraph's start", {{1, -1}}, {"Alpha one", "Chapter One"}},
        {"forward", {{1, 1}}, {"Alpha one", "Alpha two"}},
        {"forward over the paragraph's end", {{3, 1}}, {"Alpha one", "Alpha two", "Alpha three", "Beta one"}},
        {"forward twice, then back", {{1, 2}, {2, -1}}, {"Alpha one", "Alpha three", "Alpha two"}},
    };
    // At the first sentence of the book a step back, and at the last a step forward, change nothing.
    Open(Book);
    EXPECT_EQ(Read({{1, [this] { Back(); }}}), (Sentences{"A preface", "Chapter One"}));
    EXPECT_EQ(engine->cancels, 1); // Stop alone
    window->riched->SetSelStart(Place("Pathwend lay quiet"));
    EXPECT_EQ(Read({{1, [this] { Forward(); }}}), (Sentences{"lay quiet"})); // the end of the book
    Close();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine->cancels = 0;
        Open(Book);
        window->riched->SetSelStart(Place("Alpha one"));
        std::map<size_t, std::function<void()>> presses;
        for (const auto& [n, count] : c.steps)
            presses[n] = [this, steps = count] {
                for (int i = 0; i < std::abs(steps); ++i)
                    steps < 0 ? Back() : Forward();
            };
        EXPECT_EQ(Read(presses), c.heard);
        EXPECT_EQ(engine->maxDepth, 1) << "a sentence was spoken inside another";
        EXPECT_EQ(engine->cancels, static_cast<int>(c.steps.size()) + 1); // each press, and Stop
        Close();
    }
}

// Two seconds into a sentence, a step back hears it again from its start.
TEST_F(Listening, AStepBackLateInASentenceRepeatsIt) {
    Open(Book);
    window->riched->SetSelStart(Place("Alpha one"));
    EXPECT_EQ(Read({{2,
                     [this] {
                         QElapsedTimer heard;
                         heard.start();
                         while (heard.elapsed() <= 2100)
                             QTest::qWait(50);
                         Back();
                     }}}),
              (Sentences{"Alpha one", "Alpha two", "Alpha two"}));
}

// During a pass Ctrl+PageUp goes back to the start of the chapter being heard, or, when that
// chapter was entered no more than two seconds ago, on to the one before; presses made before
// the pass has moved add up.
TEST_F(Listening, AChapterBackEarlyInAChapterGoesToTheOneBefore) {
    const auto back = [this](int presses, int afterMs = 0) {
        return [this, presses, afterMs] {
            QElapsedTimer heard;
            heard.start();
            while (heard.elapsed() <= afterMs)
                QTest::qWait(50);
            for (int i = 0; i < presses; ++i)
                window->Listening().PreviousChapterAction()->trigger();
        };
    };
    const struct {
        const char* what;
        const char* from;
        std::map<size_t, std::function<void()>> presses;
        Sentences heard;
    } cases[] = {
        {"at the heading", "CHAPTER I\r", {{1, back(1)}}, {"Chapter One", "A preface"}},
        {"just after the heading", "CHAPTER I\r", {{2, back(1)}}, {"Chapter One", "Alpha one", "A preface"}},
        {"twice at once", "CHAPTER II", {{2, back(2)}}, {"Chapter Two", "Gamma one", "A preface"}},
        {"late in the chapter",
         "CHAPTER I\r",
         {{2, back(1, 2100)}},
         {"Chapter One", "Alpha one", "Chapter One"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Open(Book);
        window->riched->SetSelStart(Place(c.from));
        EXPECT_EQ(Read(c.presses), c.heard);
        Close();
    }
}

TEST_F(Listening, WithoutAPassTheStepsMoveTheCaret) {
    Open(Book);
    window->riched->SetSelStart(Place("Alpha two") + 4);
    Back();
    EXPECT_EQ(window->riched->SelStart(), Place("Alpha two"));
    Back();
    EXPECT_EQ(window->riched->SelStart(), Place("Alpha one"));
    Forward();
    Forward();
    Forward();
    EXPECT_EQ(window->riched->SelStart(), Place("Beta one"));
    window->riched->SetSelStart(Place("Pathwend lay quiet"));
    Forward(); // the last sentence: nothing moves
    EXPECT_EQ(window->riched->SelStart(), Place("Pathwend lay quiet"));
    window->riched->SetSelStart(0);
    Back(); // the first: nothing moves
    EXPECT_EQ(window->riched->SelStart(), 0);
}

TEST_F(Listening, ChaptersFromTheKeysAndTheMenu) {
    Open(Book);
    ASSERT_EQ(window->Chapters().size(), 3u); // the preface, then the two headings
    window->riched->SetSelStart(Place("Alpha one"));
    window->Listening().NextChapterAction()->trigger();
    EXPECT_EQ(window->riched->SelStart(), Place("CHAPTER II"));
    EXPECT_EQ(window->Reading().FLastChapter, 2);
    window->Listening().NextChapterAction()->trigger(); // the last chapter: nothing moves
    EXPECT_EQ(window->riched->SelStart(), Place("CHAPTER II"));
    window->Listening().PreviousChapterAction()->trigger();
    EXPECT_EQ(window->riched->SelStart(), Place("CHAPTER I\r"));
    // From Chapter I, Ctrl+PageUp as the window's shortcut gets it: the preface.
    Show();
    QTest::keyClick(window.get(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(window->riched->SelStart(), Place("A preface"));
    EXPECT_EQ(window->Reading().FLastChapter, 0);

    // During a pass the pass goes on from the chapter.
    window->riched->SetSelStart(Place("Alpha one"));
    EXPECT_EQ(Read({{1, [this] { window->Listening().NextChapterAction()->trigger(); }}}),
              (Sentences{"Alpha one", "Chapter Two"}));
}

TEST_F(Listening, TheSleepTimerStopsBeforeTheNextChapter) {
    Open(Book);
    window->riched->SetSelStart(Place("Alpha two"));
    window->Listening().StopAtChapterEnd();
    engine->spoken.clear();
    engine->whileSpeaking = {};
    window->btnRead->click();
    EXPECT_EQ(Heard(engine->spoken), (Sentences{"Alpha two", "Alpha three", "Beta one"}));
    EXPECT_EQ(window->riched->SelStart(), Place("CHAPTER II"));
    EXPECT_FALSE(window->StopsAtChapterEnd());
}

TEST_F(Listening, TheMenuShowsTheKeysTheChaptersAndTheTimeLeft) {
    Open(Book);
    window->Listening().StopAfterMinutes(30);
    QMenu menu;
    window->Listening().AddTo(menu);
    std::vector<std::string> items;
    const auto list = [&](const QMenu& m, const std::string& prefix, const auto& self) -> void {
        for (QAction* a : m.actions()) {
            if (a->isSeparator()) continue;
            std::string item = prefix + a->text().toStdString();
            if (!a->shortcut().isEmpty()) item += " [" + a->shortcut().toString().toStdString() + "]";
            if (a->isChecked()) item += " *";
            items.push_back(item);
            if (a->menu()) self(*a->menu(), prefix + "  ", self);
        }
    };
    list(menu, "", list);
    EXPECT_EQ(items, (std::vector<std::string>{
                         "Sentence back [Alt+Left]",
                         "Sentence forward [Alt+Right]",
                         "Chapters",
                         "  Next chapter [Ctrl+PgDown]",
                         "  Previous chapter [Ctrl+PgUp]",
                         "  Preface *",
                         "  Chapter I",
                         "  Chapter II",
                         "Stop after",
                         "  End of this chapter",
                         "  15 minutes",
                         "  30 minutes (30 min left) *",
                         "  60 minutes",
                         "  Off",
                         "Pauses",
                         "  Short (0.25 s)",
                         "  Normal (0.4 s) *",
                         "  Long (0.7 s)",
                         "  Short (0.5 s)",
                         "  Normal (0.8 s) *",
                         "  Long (1.4 s)",
                     }));
}

TEST_F(Listening, FontSizePlusKeepsTheTopParagraphInView) {
    std::string book;
    for (int i = 0; i < 300; ++i)
        book += "Paragraph " + std::to_string(i) + " of the book, with words enough to wrap onto another line.\n";
    Open(book);
    Show();
    const int32_t kept = Place("Paragraph 150 ");
    QScrollBar& bar = *window->riched->verticalScrollBar();
    window->riched->SetSelStart(kept);
    window->riched->ScrollCaret();
    QTextCursor at(window->riched->document());
    at.setPosition(window->riched->ToWidgetPosition(kept));
    bar.setValue(bar.value() + window->riched->cursorRect(at).top());
    for (int press = 0; press < 3; ++press) {
        window->btnIncreaseFont->click();
        QApplication::processEvents();
        const QRect place = window->riched->cursorRect(at);
        EXPECT_GE(place.top(), -place.height()) << press;
        EXPECT_LT(place.top(), window->riched->viewport()->height() / 2) << press;
    }
}

} // namespace
} // namespace pathwend
