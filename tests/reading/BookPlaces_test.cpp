// Where sentences, words and chapters start in the book's text, and where a stopped pass goes on.
#include <gtest/gtest.h>

#include "platform/RtfReader.h"
#include "reading/BookPlaces.h"
#include "tests/reading/BookText.h"
#include "tests/reading/MarkedText.h"

namespace pathwend {
namespace {

using test::Book;
using test::Parse;

const std::string& ShippedBook() {
    static const std::string text = [] {
        const std::string path = std::string(PATHWEND_SOURCE_DIR) + "/resources/Pathwend.rtf";
        return LoadDocument(ReadFileBytes(path, path)).PlainText();
    }();
    return text;
}

int32_t At(std::string_view text, std::string_view phrase) {
    const size_t found = text.find(phrase);
    EXPECT_NE(found, std::string_view::npos) << phrase;
    return static_cast<int32_t>(found);
}

// '|' marks the caret and '^' where the move lands.
TEST(BookPlaces, SentenceStepsGoWhereThePassCutsSentences) {
    const struct {
        int32_t (*move)(std::string_view, int32_t);
        std::string marked;
    } cases[] = {
        {NextSentenceStart, "|One two. ^Three four.\r\n"},
        {NextSentenceStart, "One t|wo. ^Three four.\r\n"},
        {NextSentenceStart, "One two. Three |four.\r\n\r\n  ^Five.\r\n"}, // over blank lines
        {NextSentenceStart, "One two. ^|Three four.\r\n"},                // the last: stays
        {NextSentenceStart, "One two. ^|Three four."},                    // ... also without a line feed
        {NextSentenceStart, Book("″Yes,″ she| said. ^″No.″")},
        {NextSentenceStart, Book("|″Well,″ ^she said at last. ″You're brown.″\r\n")}, // cut at ,″
        {PreviousSentenceStart, "^One two. |Three four.\r\n"},
        {PreviousSentenceStart, "One two. ^Three f|our.\r\n"}, // inside a sentence: its start
        {PreviousSentenceStart, "^One two.\r\n\r\n|Three.\r\n"},
        {PreviousSentenceStart, "^|One two.\r\n"}, // the first: stays
        {SentenceStartAt, "One two. ^Three f|our.\r\n"},
        {SentenceStartAt, "^One two.| Three four.\r\n"}, // the blank after a sentence is its own
        {SentenceStartAt, "One two.\r\n|  ^Three four.\r\n"},  // before a paragraph's first: that one
        {SentenceStartAt, "One two.\r\n|\r\n^Three.\r\n"},
        {SentenceStartAt, "One two.\r\n^|"},
        {WordStartAt, "One ^tw|o."},
        {WordStartAt, "One ^|two."},
        {WordStartAt, "One two^|."},
        {WordStartAt, "One^| two."},
        {WordStartAt, "One ^don'|t."},
        {WordStartAt, "One two.^|"},
    };
    for (const auto& c : cases) {
        const test::Marked m = Parse(c.marked);
        EXPECT_EQ(c.move(m.text, m.caret), m.target) << c.marked;
    }
}

// The shipped book's tricky places: where a caret inside the first phrase finds the start of its
// sentence and of the next one.
TEST(BookPlaces, SentencesOfTheShippedBook) {
    const struct {
        const char* what;
        const char* caretIn;
        const char* sentence;
        const char* next;
    } cases[] = {
        {"abbreviation", "Pellishaw had come", "By the time he had done, Dr.", "\"How deep is the river"},
        {"ellipsis", "I'll give him that", "He has a very fine set of whiskers", "Tear it up, my dear"},
        {"quotation", "You're brown", "\"You're brown.\"", "\"Yes'm.\""},
        {"chapter heading", "CHAPTER VI\r", "CHAPTER VI\r", "The Camp Meeting"},
    };
    const std::string& text = ShippedBook();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t caret = At(text, c.caretIn) + 2;
        const int32_t start = SentenceStartAt(text, caret);
        const int32_t next = NextSentenceStart(text, start);
        EXPECT_EQ(text.substr(start, 40), text.substr(At(text, c.sentence), 40));
        EXPECT_EQ(text.substr(next, 40), text.substr(At(text, c.next), 40));
        EXPECT_EQ(PreviousSentenceStart(text, next), start);
    }
}

TEST(BookPlaces, ChaptersAreThePrefaceAndTheHeadingsTheChapterTrackingHears) {
    const std::string text = "\r\n"
                             "A preface.\r\n"
                             "CHAPTER I\r\n"
                             "The Start\r\n"
                             "Text. More text.\r\n"
                             "CHAPTER II\r\n"
                             "It went on.\r\n";
    const std::vector<ChapterPlace> chapters = BookChapters(text);
    ASSERT_EQ(chapters.size(), 3u);
    EXPECT_EQ(chapters[0].chapter, 0);
    EXPECT_EQ(chapters[0].start, At(text, "A preface")); // its first line that is not blank
    EXPECT_EQ(chapters[0].name, "Preface");
    EXPECT_EQ(chapters[1].chapter, 1);
    EXPECT_EQ(chapters[1].start, At(text, "CHAPTER I\r"));
    EXPECT_EQ(chapters[1].titleStart, At(text, "The Start"));
    EXPECT_EQ(chapters[1].name, "Chapter I: The Start");
    EXPECT_EQ(chapters[2].chapter, 2);
    EXPECT_EQ(chapters[2].name, "Chapter II"); // a sentence under it is no title
    EXPECT_EQ(chapters[2].titleStart, -1);
    EXPECT_EQ(BookChapters(text + "CHAPTER III").size(), 4u);     // the last line, with no line feed
    EXPECT_EQ(BookChapters("CHAPTER I\r\nText.\r\n").size(), 1u); // nothing before it: no preface
    EXPECT_EQ(ChapterNameOf(chapters, 1), "Chapter I: The Start");
    EXPECT_EQ(ChapterNameOf(chapters, 3), "Chapter III"); // no place: its heading row's name

    const struct {
        const char* phrase;
        int32_t chapter;
        int after, before; // indexes in chapters; -1: none
    } cases[] = {
        {"A preface", 0, 1, -1}, {"CHAPTER I\r", 1, 2, 0}, // from Chapter I back to the preface
        {"More text", 1, 2, 1},  {"CHAPTER II", 2, -1, 1}, {"It went", 2, -1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phrase);
        const int32_t position = At(text, c.phrase);
        EXPECT_EQ(ChapterAt(chapters, position), c.chapter);
        EXPECT_EQ(ChapterAfter(chapters, position), c.after);
        EXPECT_EQ(ChapterBefore(chapters, position), c.before);
    }

    const std::vector<ChapterPlace> shipped = BookChapters(ShippedBook());
    ASSERT_EQ(shipped.size(), 17u);
    for (size_t i = 0; i < shipped.size(); ++i)
        EXPECT_EQ(shipped[i].chapter, static_cast<int32_t>(i));
    EXPECT_EQ(shipped[0].start, At(ShippedBook(), "P R E F A C E")); // its heading, after the title page
    EXPECT_EQ(shipped[0].name, "Preface");
    EXPECT_EQ(shipped[6].name, "Chapter VI: The Camp Meeting");
    EXPECT_EQ(shipped[9].name, "Chapter IX: Mr. Spurling's Bill"); // a title with a full stop inside
    EXPECT_EQ(ChapterAt(shipped, At(ShippedBook(), "Well,\" she said at last")), 6);
}

TEST(BookPlaces, AStoppedPassGoesOnFromTheSentenceBeingHeard) {
    const std::string text = "First one. Middle two. Last three.\r\n\r\nNext paragraph.\r\n";
    const auto span = [&](const char* sentence) {
        const int32_t begin = At(text, sentence);
        return TextSpan{begin, begin + static_cast<int32_t>(std::string_view(sentence).size())};
    };
    const struct {
        const char* heard;
        bool toItsEnd;
        const char* resumesAt;
    } cases[] = {
        {"First one.", false, "First one."},
        {"Middle two.", false, "Middle two."},
        {"Last three.", false, "Last three."},
        {"First one.", true, "Middle two."},
        {"Last three.", true, "Next paragraph."},
        {"Next paragraph.", true, "Next paragraph."}, // nothing follows: the last again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heard);
        EXPECT_EQ(ResumePosition(text, span(c.heard), c.toItsEnd), At(text, c.resumesAt));
    }
}

TEST(BookPlaces, AStoredPositionIsUsedOnlyOnTheTextItWasTakenIn) {
    const std::string text = "First one. Middle two.\r\n";
    const std::string mine = BookFingerprint(text);
    EXPECT_EQ(mine.size(), 16u);
    EXPECT_NE(BookFingerprint("First one. Middle too.\r\n"), mine);
    const struct {
        const char* position;
        std::string fingerprint;
        int32_t expected;
    } cases[] = {
        {"11", mine, 11},
        {"0", mine, 0},
        {"24", mine, 24}, // the end
        {"25", mine, 0},  // past the end
        {"-3", mine, 0},
        {"99999999999999999999", mine, 0},
        {"11x", mine, 0},
        {" 11", mine, 0},
        {"eleven", mine, 0},
        {"", mine, 0},
        {"11", BookFingerprint("another book"), 0},
        {"11", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(StoredPosition(text, c.position, c.fingerprint), c.expected);
    }
}

} // namespace
} // namespace pathwend
