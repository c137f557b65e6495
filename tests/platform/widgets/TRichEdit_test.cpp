/*
 * Exercises a text view that holds a parsed RTF document in a Qt text widget but speaks of it in
 * Windows-1252 bytes. Its positions count a paragraph's end as two, CR and LF, where the widget
 * counts one, so many tests compare the two numberings. The fixture shows a small sample in a real
 * window; tests of lines and scrolling replace it with a long text and check against Qt's own
 * cursor movement. Painting is judged by counting pixels in a grabbed image. The reading's span,
 * set by start and then length, is kept apart from the widget's own selection, and the last tests
 * check how the two interact.
 */
#include "platform/widgets/TRichEdit.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <utility>

#include "QtTestApplication.h"

namespace pathwend {
namespace {

// Builds one paragraph for each text, its bytes being Windows-1252. The list is cleared first so
// that the result holds exactly these paragraphs, and an empty text gives a paragraph without runs
// rather than one with an empty run.
RtfDocument Paragraphs(std::initializer_list<std::string> texts) {
    RtfDocument document;
    document.paragraphs.clear();
    for (const std::string& text : texts) {
        RtfParagraph& paragraph = document.paragraphs.emplace_back();
        if (!text.empty()) paragraph.runs.push_back({text, {}});
    }
    return document;
}

// Many wrapped lines: paragraphs of several lines each, with empty paragraphs between.
RtfDocument LongText() {
    RtfDocument document = Paragraphs({});
    // Paragraphs have 12 to 16 words, so they wrap at different places, and every third one is
    // followed by an empty one: 40 with text and 14 without. Line numbers therefore cannot be
    // mistaken for paragraph numbers.
    for (int i = 0; i < 40; ++i) {
        std::string text;
        for (int word = 0; word < 12 + i % 5; ++word)
            text += "word" + std::to_string(word) + " ";
        document.paragraphs.push_back({{{text, {}}}, Alignment::Left, {}});
        if (i % 3 == 0) document.paragraphs.emplace_back();
    }
    return document;
}

// The text position at which display line `line` starts, found by Qt's own line navigation.
QTextCursor StartOfLine(const TRichEdit& view, int line) {
    // A separate cursor starting at position 0, so the view's own caret and scroll position stay
    // as they are.
    QTextCursor cursor(view.document());
    cursor.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, line);
    cursor.movePosition(QTextCursor::StartOfLine);
    return cursor;
}

// "Ab…" / empty / "été" / "last": positions 3-4 and 5-6 and 10-11 are CR LF.
const std::string kSample = "Ab\x85\r\n\r\n\xE9t\xE9\r\nlast";

// Holds the view above a button in one window; the button gives the focus somewhere else to go.
class TRichEditTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Font and size are fixed because the number of wrapped lines, and with it the scrolling
        // tests, depends on them.
        view.setFont(QFont("DejaVu Sans", 10));
        view.setGeometry(0, 0, 300, 200);
        button.setGeometry(0, 210, 100, 30);
        window.resize(300, 250);
        window.show();
        QApplication::processEvents();
        view.ShowDocument(Paragraphs({"Ab\x85", "", "\xE9t\xE9", "last"}));
    }

    // The window must be declared first: members are destroyed in reverse order, so the view and
    // the button leave their parent before it goes. Otherwise the window would delete children
    // that were never allocated with new.
    QWidget window;
    TRichEdit view{&window};
    QPushButton button{"Read", &window};
};

TEST_F(TRichEditTest, TextIsWindows1252WithParagraphsEndingInCrLf) {
    EXPECT_EQ(view.Text(), kSample);
    // Ours: 3 + 2 for the first paragraph, 2 for the empty one, 3 + 2 for the third and 4 for
    // "last" make 16. The widget counts each of the three paragraph ends once and stops at 13.
    EXPECT_EQ(view.TextLength(), 16);
    EXPECT_EQ(view.document()->characterAt(2), QChar(0x2026)); // 85: horizontal ellipsis
    // The first \xE9 is at 7 in our text; the two paragraph ends before it each cost the widget
    // one position less, hence 5.
    EXPECT_EQ(view.document()->characterAt(5), QChar(0xE9));
}

TEST_F(TRichEditTest, SelectionStartMapsOurPositionsToTheWidgets) {
    struct Case {
        int32_t ours, widget, readBack;
    };
    // A widget position is ours less one for each paragraph end passed, so 12 becomes 12 - 3 = 9.
    // The place between CR and LF does not exist in the widget: 4 goes to 3 and reads back as 3,
    // the CR. Numbers outside the text are clamped to 0 or 16.
    for (const Case c : {Case{0, 0, 0},
                         {2, 2, 2},
                         {3, 3, 3},
                         {4, 3, 3}, // CR and LF of "Ab…"
                         {5, 4, 5},
                         {6, 4, 5}, // the empty paragraph
                         {7, 5, 7},
                         {10, 8, 10},
                         {11, 8, 10},
                         {12, 9, 12}, // "été" and its CR LF
                         {16, 13, 16},
                         {-5, 0, 0},
                         {99, 13, 16}}) { // end, clamped writes
        SCOPED_TRACE(c.ours);
        view.SetSelStart(c.ours);
        EXPECT_EQ(view.textCursor().position(), c.widget);
        EXPECT_FALSE(view.textCursor().hasSelection());
        EXPECT_EQ(view.SelStart(), c.readBack);
        EXPECT_EQ(view.SelLength(), 0);
    }
}

// Qt lays a paragraph out whole, in time that grows with the square of its longest word: a word
// of a million letters took 13 s to show. The view holds long paragraphs as pieces of a few
// thousand characters, each starting a line (after a space where there is one), and the book's
// text and positions stay as they were.
TEST_F(TRichEditTest, AnOverLongWordIsShownInPiecesWithTheTextAndPositionsKept) {
    const std::string word(1'000'000, 'a');
    std::string words;
    for (int i = 0; i < 3000; ++i)
        words += "word" + std::to_string(i) + " ";
    view.ShowDocument(Paragraphs({"First.", word + ".", words, "Last."}));
    const std::string text = "First.\r\n" + word + ".\r\n" + words + "\r\nLast.";
    ASSERT_EQ(view.Text(), text);

    const QTextDocument& doc = *view.document();
    doc.documentLayout()->blockBoundingRect(doc.lastBlock()); // everything laid out
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        SCOPED_TRACE(block.blockNumber());
        EXPECT_LE(block.length(), 10'000);
        // True for a piece of the word paragraph that is followed by another piece of it. The
        // paragraph's last piece is followed by "Last." and is exempt, as are the pieces of the
        // long word, which has no space to cut at.
        const bool inWords = block.text().startsWith("word") && block.next().isValid() &&
                             block.next().text().startsWith("word");
        if (inWords) {
            EXPECT_TRUE(block.text().endsWith(' ')); // cut between words
        }
    }
    EXPECT_GT(view.LineCount(), 1000); // the word wraps like any text that is wider than the view

    // The first 'a' of the whole text opens the long word, since "First." has none; it stands at
    // 8, after six characters and CR LF.
    const auto wordAt = static_cast<int32_t>(text.find('a'));
    const auto wordsAt = static_cast<int32_t>(text.find("word0"));
    // wordsAt - 3 is the period that ends the long word and wordsAt - 2 the CR after it. The LF at
    // wordsAt - 1 is left out because it would read back as the CR's position.
    for (const int32_t pos :
         {0, wordAt, wordAt + 4095, wordAt + 4096, wordAt + 4097, wordAt + 500'000, wordsAt - 3, wordsAt - 2,
          wordsAt + 4096, static_cast<int32_t>(text.size()) - 1}) {
        SCOPED_TRACE(pos);
        view.SetSelStart(pos);
        EXPECT_EQ(view.SelStart(), pos);
        EXPECT_EQ(view.FromWidgetPosition(view.ToWidgetPosition(pos)), pos);
        // Near the end fewer than 8000 characters remain; the selection is clamped there just as
        // substr is, so the comparison holds for the last position too.
        view.SetSelLength(8000); // across a piece's end
        EXPECT_EQ(view.SelText(), text.substr(static_cast<size_t>(pos), 8000));
    }
    // What the user selects across a piece's end reads as the book's text.
    QTextCursor cursor(view.document());
    // Both ends go through ToWidgetPosition because the cuts between pieces take up widget
    // positions that the book's text does not have. SelText must leave those out and return
    // exactly 5000 letters.
    cursor.setPosition(view.ToWidgetPosition(wordAt + 4000));
    cursor.setPosition(view.ToWidgetPosition(wordAt + 9000), QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
    EXPECT_EQ(view.SelStart(), wordAt + 4000);
    EXPECT_EQ(view.SelText(), std::string(5000, 'a'));
}

TEST_F(TRichEditTest, SelectionLengthKeepsTheStartAndIsClamped) {
    struct Case {
        int32_t start, length;
        std::string selected;
    };
    // Start 2 with length 3 ends at 5, past a whole CR LF. Start 3 with length 1 would end at 4,
    // on the LF, which falls back to 3 and leaves nothing selected. A negative length, or a start
    // at the end of the text, selects nothing as well.
    for (const Case& c :
         {Case{2, 3, "\x85\r\n"},
          {0, 7, "Ab\x85\r\n\r\n"},
          {3, 1, ""}, // a selection cannot end between CR and LF, {5, 2, "\r\n"}, {12, 100, "last"},
          {7, -1, ""},
          {16, 5, ""}}) {
        SCOPED_TRACE(c.start);
        view.SetSelStart(c.start);
        // The length is measured from the start set just before, so the two calls must come in
        // this order.
        view.SetSelLength(c.length);
        EXPECT_EQ(view.SelStart(), c.start);
        EXPECT_EQ(view.SelLength(), static_cast<int32_t>(c.selected.size()));
        EXPECT_EQ(view.SelText(), c.selected);
    }
}

TEST_F(TRichEditTest, SelectionMadeInTheWidgetReadsInOurPositions) {
    QTextCursor cursor(view.document());
    cursor.setPosition(9); // "last" starts at widget position 9
    // The cursor runs backwards, from 9 to 5, yet the start reported is the lower end. Three
    // paragraph ends lie before 9 and two before 5, giving 12 and 7 in our positions and a length
    // of 5.
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
    EXPECT_EQ(view.SelStart(), 7);
    EXPECT_EQ(view.SelLength(), 5);
    EXPECT_EQ(view.SelText(), "\xE9t\xE9\r\n");
}

TEST_F(TRichEditTest, FindTextSearchesOnlyTheGivenRange) {
    struct Case {
        std::string what;
        int32_t start, count, found;
    };
    // The result is a position in the whole text, not an offset from start: "\n" sought from 5 is
    // found at 6. The match must lie wholly in the range, so "last", which covers 12 to 16, is
    // missed when the range ends at 15. An empty text, a negative start or a count of 0 finds
    // nothing.
    for (const Case& c : {Case{"\n", 0, 16, 4},
                          {"\n", 5, 11, 6},
                          {"\xE9t", 0, 16, 7},
                          {"last", 0, 16, 12},
                          {"last", 0, 15, -1},
                          {"last", 13, 3, -1},
                          {"zz", 0, 16, -1},
                          {"\n", 16, 1, -1},
                          {"", 0, 16, -1},
                          {"A", -1, 5, -1},
                          {"A", 0, 0, -1}}) {
        SCOPED_TRACE(c.what + " from " + std::to_string(c.start));
        EXPECT_EQ(view.FindText(c.what, c.start, c.count), c.found);
    }
}

TEST_F(TRichEditTest, ClearEmptiesTheTextAndResetsTheModifiedFlag) {
    // Set by hand first, so that the check below can tell that Clear resets it.
    view.document()->setModified(true);
    view.Clear();
    EXPECT_EQ(view.Text(), "");
    EXPECT_EQ(view.LineCount(), 1);
    EXPECT_FALSE(view.document()->isModified());
}

TEST_F(TRichEditTest, TextLimitCutsWhatIsShown) {
    RtfDocument document = Paragraphs({"", "ghij"});
    // Two runs in one paragraph let a limit of 4 fall inside the second run, where the cut must
    // count what the first has already used.
    document.paragraphs[0].runs = {{"abc", {}}, {"def", {}}};
    struct Case {
        int32_t limit;
        std::string text;
    };
    // CR LF counts as two and is never split: 7 leaves room for only half of it and gives
    // "abcdef", 8 gives the whole pair, 9 one letter more. A limit of 0 means no limit.
    for (const Case& c :
         {Case{4, "abcd"}, {7, "abcdef"}, {8, "abcdef\r\n"}, {9, "abcdef\r\ng"}, {0, "abcdef\r\nghij"}}) {
        SCOPED_TRACE(c.limit);
        // The limit acts while a document is being shown, so it has to be set before ShowDocument.
        view.SetMaxLength(c.limit);
        view.ShowDocument(document);
        EXPECT_EQ(view.Text(), c.text);
    }
}

class TRichEditFileTest : public TRichEditTest {
  protected:
    // Returns the full path of the new file, which is deleted along with dir when the test ends.
    std::string Write(const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName().toStdString();
    }
    QTemporaryDir dir;
};

TEST_F(TRichEditFileTest, LoadsRtfWithItsFormatting) {
    view.SetMaxLength(0xFFFFF);
    view.LoadFromFile(Write("book.rtf",
                            "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Serif;}}\\f0\\fs24 Hello \\b bold\\b0\\par "
                            "World\\par}"));
    // The final \par ends "World" and so leaves an empty last paragraph, which is why the text
    // ends in CR LF.
    EXPECT_EQ(view.Text(), "Hello bold\r\nWorld\r\n");
    QTextCursor cursor(view.document());
    cursor.setPosition(8); // inside "bold"
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    // \fs counts half points, so \fs24 is 12 points.
    EXPECT_EQ(cursor.charFormat().fontPointSize(), 12);
    // Loading replaces the limit of 0xFFFFF set above with this far larger one.
    EXPECT_EQ(view.MaxLength(), 0x7FFFFFF0);
    EXPECT_EQ(view.SelStart(), 0);
}

// A book as large as a book may be, far beyond the limit the window sets before loading
// (0xFFFFF), comes in whole.
TEST_F(TRichEditFileTest, ABookAtTheSizeLimitLoadsWhole) {
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Georgia;}}\n";
    const QByteArray paragraph = "\\pard\\qj\\f0\\fs24 The river ran high under the \\i old\\i0  bridge, "
                                 "and the road went on \\'85 \\'93Not today,\\'94 she said.\\par\n";
    const QByteArray chapterEnd = "The last words.}";
    // Another chapter is added only while it fits: 40 paragraphs and a heading shorter than one
    // paragraph take less than 41 paragraphs. With the closing text counted in as well, the file
    // ends up just below BookSizeLimit.
    for (int chapter = 1; static_cast<uint64_t>(rtf.size() + 41 * paragraph.size() + chapterEnd.size()) < BookSizeLimit;
         ++chapter) {
        rtf += "\\pard\\qc\\b CHAPTER " + QByteArray::number(chapter) + "\\b0\\par\n";
        for (int i = 0; i < 40; ++i)
            rtf += paragraph;
    }
    rtf += chapterEnd;
    const std::string path = Write("big.rtf", rtf);
    // The expected length comes from the parser alone, so anything the view cuts off shows up as a
    // difference.
    const size_t expected = ParseRtf(rtf.toStdString()).TextLength();
    // Guards the test itself: the book must be well beyond 0xFFFFF, or 1,048,575 characters, for a
    // cut at that limit to be noticed.
    ASSERT_GT(expected, 10'000'000u);

    view.SetMaxLength(0xFFFFF);
    view.LoadFromFile(path);
    EXPECT_EQ(static_cast<size_t>(view.TextLength()), expected);
    EXPECT_TRUE(view.Text().ends_with("she said.\r\nThe last words."));
    EXPECT_EQ(view.MaxLength(), 0x7FFFFFF0);
}

TEST_F(TRichEditFileTest, LoadsOtherFilesAsPlainText) {
    // Neither the name nor the first bytes are those of RTF. A lone LF in the file becomes CR LF
    // in the text, and the byte E9 is read as Windows-1252.
    view.LoadFromFile(Write("book.txt", "one\ntwo \xE9"));
    EXPECT_EQ(view.Text(), "one\r\ntwo \xE9");
}

TEST_F(TRichEditFileTest, MissingFileNamesThePathAsGivenAndKeepsTheView) {
    view.SetMaxLength(0xFFFFF);
    try {
        view.LoadFromFile("no-such-folder/Pathwend.rtf");
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Cannot open file no-such-folder/Pathwend.rtf: No such file or directory");
    }
    EXPECT_EQ(view.Text(), kSample);
    // A failed load must not leave the raised limit behind, so the limit is checked along with the
    // text.
    EXPECT_EQ(view.MaxLength(), 0xFFFFF);
}

TEST_F(TRichEditTest, LineScrollBringsTheLineToTheTop) {
    view.ShowDocument(LongText());
    ASSERT_GT(view.LineCount(), 100);
    ASSERT_GT(view.verticalScrollBar()->maximum(), 0);
    for (const int line : {5, 1, 37, 60, 0, 23}) {
        SCOPED_TRACE(line);
        // LineScroll takes a distance, not a line number, so the target is reached by subtracting
        // the present first line. The order of targets makes it move both up and down.
        view.LineScroll(line - view.FirstVisibleLine());
        EXPECT_EQ(view.FirstVisibleLine(), line);
        // The first line keeps the document's margin above it.
        EXPECT_NEAR(view.cursorRect(StartOfLine(view, line)).top(),
                    line == 0 ? view.document()->documentMargin() : 0, 1);
    }
}

// The window loads the book before it is shown.
TEST_F(TRichEditTest, LinesAreRightForTextLoadedBeforeTheViewWasShown) {
    TRichEdit fresh;
    fresh.setFont(QFont("DejaVu Sans", 10));
    fresh.resize(300, 200);
    fresh.ShowDocument(LongText());
    fresh.show();
    QApplication::processEvents();
    fresh.LineScroll(40);
    EXPECT_EQ(fresh.FirstVisibleLine(), 40);
    EXPECT_NEAR(fresh.cursorRect(StartOfLine(fresh, 40)).top(), 0, 1);
}

TEST_F(TRichEditTest, LineScrollStopsAtBothEnds) {
    view.ShowDocument(LongText());
    const int32_t lines = view.LineCount();
    view.LineScroll(10);
    view.LineScroll(-1000);
    EXPECT_EQ(view.FirstVisibleLine(), 0);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    // The extreme distances here and below must stop at the ends of the text rather than wrap
    // around.
    view.LineScroll(INT32_MAX);
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    const int32_t last = view.FirstVisibleLine();
    EXPECT_GT(last, 0);
    EXPECT_LT(last, lines);
    // Already at the bottom, so one more line changes nothing.
    view.LineScroll(1);
    EXPECT_EQ(view.FirstVisibleLine(), last);
    // The last line is in view.
    EXPECT_LE(view.cursorRect(StartOfLine(view, lines - 1)).bottom(), view.viewport()->height());
    view.LineScroll(INT32_MIN);
    EXPECT_EQ(view.FirstVisibleLine(), 0);
}

TEST_F(TRichEditTest, FirstVisibleLineFollowsTheScrollBar) {
    view.ShowDocument(LongText());
    // cursorRect is relative to the viewport; adding the scroll bar's value gives the line's place
    // in the document, which the bar can be set to.
    const int lineTop = view.cursorRect(StartOfLine(view, 12)).top() + view.verticalScrollBar()->value();
    view.verticalScrollBar()->setValue(lineTop + 3); // line 12 cut at the top
    EXPECT_EQ(view.FirstVisibleLine(), 12);
}

TEST_F(TRichEditTest, LinesFollowFontAndWidth) {
    view.ShowDocument(LongText());
    const int32_t lines = view.LineCount();
    const std::string text = view.Text();
    view.SetDefaultFont("DejaVu Serif", 24);
    EXPECT_EQ(view.DefaultFontPointSize(), 24);
    // Larger letters wrap sooner, so the count must be worked out again after a font change and,
    // below, after a change of width.
    EXPECT_GT(view.LineCount(), lines);
    EXPECT_EQ(view.Text(), text);
    const QTextCharFormat format = StartOfLine(view, 3).charFormat();
    EXPECT_EQ(format.fontPointSize(), 24);
    EXPECT_EQ(format.fontFamilies().toStringList(), QStringList{"DejaVu Serif"});
    // Line numbers still agree with Qt's own line navigation.
    view.LineScroll(30 - view.FirstVisibleLine());
    EXPECT_NEAR(view.cursorRect(StartOfLine(view, 30)).top(), 0, 1);

    const int32_t large = view.LineCount();
    view.resize(200, 200);
    QApplication::processEvents();
    EXPECT_GT(view.LineCount(), large);
}

TEST_F(TRichEditTest, FontGivenInPixelsHasItsSizeInPoints) {
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    view.setFont(font);
    // A QFont sized in pixels reports no point size, so it has to be converted: at 96 dpi, 11
    // pixels are 11 * 72 / 96 = 8.25 points.
    EXPECT_NEAR(view.DefaultFontPointSize() * view.logicalDpiY() / 72.0, 11, 1e-9);
}

// Go To Bookmark: caret, then the saved line to the top, then the caret into view.
TEST_F(TRichEditTest, BookmarkRestoreShowsTheSavedLineUnlessTheCaretIsOutOfView) {
    view.ShowDocument(LongText());
    struct Case {
        int line;
        int caretLine;
        bool lineAtTop;
    };
    for (const Case c : {Case{20, 22, true}, {20, 90, false}}) {
        SCOPED_TRACE(c.caretLine);
        view.LineScroll(-1000);
        // Qt's cursor gives a widget position, while SetSelStart expects ours.
        view.SetSelStart(view.FromWidgetPosition(StartOfLine(view, c.caretLine).position()));
        view.LineScroll(c.line - view.FirstVisibleLine());
        view.ScrollCaret();
        EXPECT_EQ(view.FirstVisibleLine() == c.line, c.lineAtTop);
        const QRect caret = view.cursorRect();
        EXPECT_GE(caret.top(), 0);
        EXPECT_LE(caret.bottom(), view.viewport()->height());
    }
}

TEST_F(TRichEditTest, SelectionLengthScrollsTheCaretIntoView) {
    view.ShowDocument(LongText());
    const int32_t start = view.FromWidgetPosition(StartOfLine(view, 80).position());
    view.SetSelStart(start);
    EXPECT_EQ(view.FirstVisibleLine(), 0); // setting the start alone does not scroll
    view.SetSelLength(5);
    EXPECT_GT(view.FirstVisibleLine(), 60);
}

// Pixels of the view in colours near colour (each channel within 12), and whether any pixel inside
// rects is pure black: the text drawn over whatever lies under it.
struct Pixels {
    int near = 0;
    bool blackInside = false;
};
Pixels CountPixels(TRichEdit& view, QColor colour, const QList<QRectF>& rects = {}) {
    // Grabbing the viewport leaves out the frame and scroll bars, and gives the image the same
    // coordinates as the rectangles from SpanRects.
    const QImage image = view.viewport()->grab().toImage();
    Pixels pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            pixels.near += std::abs(pixel.red() - colour.red()) <= 12 &&
                           std::abs(pixel.green() - colour.green()) <= 12 &&
                           std::abs(pixel.blue() - colour.blue()) <= 12;
            if (pixel.rgb() == qRgb(0, 0, 0))
                for (const QRectF& rect : rects)
                    pixels.blackInside |= rect.contains(x + 0.5, y + 0.5);
        }
    return pixels;
}

// The colour a translucent tint gives over the view's background.
QColor Over(QColor tint, QColor background) {
    // Each channel is tint * a + background * (1 - a). A tint of (255, 40, 120) with alpha 72 has
    // a = 0.28 and gives about (255, 194, 217) on white.
    const double a = tint.alphaF();
    return QColor::fromRgbF(tint.redF() * a + background.redF() * (1 - a),
                            tint.greenF() * a + background.greenF() * (1 - a),
                            tint.blueF() * a + background.blueF() * (1 - a));
}

// The span the reading sets is painted, under the text, with the focus anywhere; the user's own
// selection (the widget's) only while the view has the focus.
TEST_F(TRichEditTest, TheSpanIsPaintedUnderTheTextAndTheUsersSelectionOnlyWithTheFocus) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view.ShowDocument(Paragraphs({"Bold black words here.", "More."}));
    const QColor base = view.palette().color(QPalette::Base);
    QColor spanTint = view.palette().color(QPalette::Highlight);
    // Must equal the opacity with which the view paints the span, or the blended colour searched
    // for below will not be found.
    spanTint.setAlpha(56);
    const QColor tinted = Over(spanTint, base);
    const QColor highlight = view.palette().color(QPalette::Active, QPalette::Highlight);
    const struct {
        const char* what;
        bool usersSelection, viewFocused;
        bool tintShown, highlightShown;
    } cases[] = {
        {"span, focus on the button", false, false, true, false},
        {"span, focus in the view", false, true, true, false},
        {"user's selection, focus in the view", true, true, false, true},
        {"user's selection, focus on the button", true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget& focus = c.viewFocused ? static_cast<QWidget&>(view) : button;
        focus.setFocus();
        if (c.usersSelection) {
            // Making a selection in the widget also ends the span left by the case before, which
            // is why no tint is expected in these cases.
            QTextCursor cursor(view.document());
            cursor.setPosition(10, QTextCursor::KeepAnchor);
            view.setTextCursor(cursor);
        } else {
            view.SetSelStart(0);
            view.SetSelLength(10);
        }
        EXPECT_EQ(view.SelLength(), 10);
        const Pixels pixels = CountPixels(view, tinted, view.SpanRects(0, 10));
        EXPECT_EQ(pixels.near > 50, c.tintShown) << pixels.near;
        // A translucent tint painted over the text would lighten its black, so a purely black
        // pixel inside the span shows that the text was drawn last.
        EXPECT_TRUE(pixels.blackInside || !c.tintShown) << "the tint lies over the text";
        EXPECT_EQ(CountPixels(view, highlight).near > 50, c.highlightShown);
    }
}

TEST_F(TRichEditTest, MarksArePaintedUnderTheTextAndFollowTheirWords) {
    view.ShowDocument(Paragraphs({"Bold black words here.", "More."}));
    const QColor tint(255, 40, 120, 72), bar(220, 0, 90);
    view.SetMarks({{5, 10, tint, bar, 3}});
    const QList<QRectF> rects = view.SpanRects(5, 10);
    // The marked words lie on one display line, so they give a single rectangle.
    ASSERT_EQ(rects.size(), 1);
    const Pixels pixels = CountPixels(view, Over(tint, view.palette().color(QPalette::Base)), rects);
    EXPECT_GT(pixels.near, 30);
    EXPECT_TRUE(pixels.blackInside) << "the tint lies over the text";
    EXPECT_GT(CountPixels(view, bar).near, 10);
    view.SetMarks({});
    // The colour must be gone altogether once the marks are cleared, without anything else having
    // to repaint the view.
    EXPECT_EQ(CountPixels(view, bar).near, 0);
}

// What the reading needs of the selection, and what the user's caret and selection do to it.
TEST_F(TRichEditTest, TheSpanKeepsTheReadingsSelectionUntilTheUserTakesTheCaret) {
    view.ShowDocument(Paragraphs({"One two. Three four.", "Five six.", "Seven."}));
    view.setFocus();
    const auto caretAt = [&](int position) {
        QTextCursor cursor(view.document());
        cursor.setPosition(position);
        return cursor;
    };
    // Following the voice and changing the font keep the span; whatever the user does drops it.
    // The click lands where the caret already is, at 0, so the caret does not move and the span
    // must end all the same.
    const struct {
        const char* what;
        std::function<void()> act;
        int32_t selStart, selLength;
        int caret; // the widget's cursor position afterwards
        bool spanStands;
    } cases[] = {
        {"the caret follows the voice", [&] { view.FollowWithCaret(9); }, 0, 22, 9, true},
        {"a new font", [&] { view.SetDefaultFont("DejaVu Serif", 14); }, 0, 22, 0, true},
        {"a click at the caret",
         [&] { QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(1, 5)); }, 0, 0, 0, false},
        {"a key", [&] { QTest::keyClick(&view, Qt::Key_Right); }, 1, 0, 1, false},
        {"a selection by keys", [&] { QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier); }, 0, 1, 1,
         false},
        {"the caret moved through the widget (by an AT-SPI client)", [&] { view.setTextCursor(caretAt(3)); },
         3, 0, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Setting the span afresh also hands the caret back to the reading, so each case starts
        // from the same state whatever the one before did.
        view.SetSelStart(0);
        view.SetSelLength(22); // "One two. Three four.\r\n"
        ASSERT_EQ(view.SelText(), "One two. Three four.\r\n");
        ASSERT_FALSE(view.textCursor().hasSelection());
        c.act();
        EXPECT_EQ(view.SelStart(), c.selStart);
        EXPECT_EQ(view.SelLength(), c.selLength);
        EXPECT_EQ(view.textCursor().position(), c.caret);
        // Once the user has the caret, the voice no longer moves it.
        const int caret = view.textCursor().position();
        view.FollowWithCaret(15);
        EXPECT_EQ(view.textCursor().position(), c.spanStands ? 15 : caret);
    }
}

// Setting the span and following the voice move the caret, but never make a selection of the
// widget's: Qt tells assistive technology of a selection exactly when the widget signals one.
TEST_F(TRichEditTest, TheSpanAndTheCaretMakeNoSelectionOfTheWidgets) {
    view.ShowDocument(Paragraphs({"One two. Three four.", "Five six.", "Seven."}));
    button.setFocus();
    // The spies are created after ShowDocument, so signals from loading the text are not counted.
    const QSignalSpy selections(&view, &QTextEdit::selectionChanged);
    const QSignalSpy caretMoves(&view, &QTextEdit::cursorPositionChanged);
    // The spans cover the text without gaps: 20 + 2 characters, then 9 + 2, then the 6 of
    // "Seven.".
    for (const auto& [paragraph, length] : {std::pair{0, 22}, {22, 11}, {33, 6}}) {
        view.SetSelStart(paragraph);
        view.SetSelLength(length);
        view.FollowWithCaret(paragraph + 4);
    }
    EXPECT_EQ(selections.count(), 0);
    // Setting the first start causes no signal, as the caret is already at 0; that leaves five
    // moves for six calls.
    EXPECT_EQ(caretMoves.count(), 5); // 0 -> 4 -> 22 -> 26 -> 33 -> 37
    EXPECT_FALSE(view.textCursor().hasSelection());
    EXPECT_EQ(view.SelText(), "Seven.");
    EXPECT_TRUE(button.hasFocus());
}

TEST_F(TRichEditTest, KeysMoveTheCaretButNeverEditAndTabMovesTheFocusOn) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view.setReadOnly(true); // as the window's layout does
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_X);
    QTest::keyClick(&view, Qt::Key_Delete);
    // Only the arrow key had an effect; the letter and Delete left both caret and text alone.
    EXPECT_EQ(view.SelStart(), 1);
    EXPECT_EQ(view.Text(), kSample);

    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_TRUE(button.hasFocus());
    QTest::keyClick(&button, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(view.hasFocus());
    // The view and the button are the only stops in the window, so going backwards from the view
    // wraps round to the button.
    QTest::keyClick(&view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(button.hasFocus());
    EXPECT_EQ(view.Text(), kSample);
    EXPECT_EQ(view.SelStart(), 1);
}

} // namespace
} // namespace pathwend
