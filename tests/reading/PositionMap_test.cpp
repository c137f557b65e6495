// From the text the voice hears back to the book: the map through the paragraph rules, the
// cutter, the envelope and the sentence rules, as text in and spans out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/RichTextView.h"
#include "platform/RtfReader.h"
#include "platform/WholeFile.h"
#include "reading/PositionMap.h"
#include "reading/ReadLoop.h"
#include "tests/reading/BookText.h"

namespace pathwend {
namespace {

using test::Book;

// Where a word of the spoken text lies: its first occurrence outside the markup, or npos.
size_t SpokenWordAt(std::string_view spoken, std::string_view word) {
    bool inTag = false;
    for (size_t i = 0; i + word.size() <= spoken.size(); ++i) {
        if (spoken[i] == '<') inTag = true;
        if (!inTag && spoken.substr(i, word.size()) == word) return i;
        if (spoken[i] == '>') inTag = false;
    }
    return std::string_view::npos;
}

// Runs a pass over a view and hands every sentence with its context to check, while it is spoken.
struct CheckingHost : ReadLoopHost {
    std::function<void(const std::string&, const SentenceContext&)> check;
    void ProcessMessages(bool) override {}
    bool KeepPollingAtEndOfText() override { return false; }
    void Speak(const std::string& sapiXml, const SentenceContext& context) override {
        check(sapiXml, context);
    }
};

void ReadAll(RichTextView& view,
             const std::function<void(const std::string&, const SentenceContext&)>& check) {
    ReadingState state;
    CheckingHost host;
    host.check = check;
    RunReadPass(view, state, host);
}

// The book text a word of the spoken text marks, for the first sentence that speaks the word.
std::string MarkedFor(const std::string& paragraph, std::string_view spokenWord) {
    MemoryRichText view(paragraph + "\r\n");
    std::string marked = "(not spoken)";
    bool found = false;
    ReadAll(view, [&](const std::string& spoken, const SentenceContext& context) {
        const size_t at = SpokenWordAt(spoken, spokenWord);
        if (found || at == std::string::npos) return;
        found = true;
        const TextSpan span = context.origin->BookWords(at, at + spokenWord.size());
        marked = view.Text().substr(span.begin, span.Length());
    });
    return marked;
}

TEST(PositionMap, EachSpokenWordMarksTheBookTextThatProducedIt) {
    const struct {
        const char* name;
        const char* paragraph;
        const char* spoken;
        const char* marked;
    } cases[] = {
        {"copied word", "The old mill stood still.", "mill", "mill"},
        {"abbreviation expanded", "Mr. Hale came home.", "Mister", "Mr."},
        {"abbreviation with blanks", "We met Dr. Ames there.", "Doctor", "Dr."},
        {"word after an expansion", "We met Dr. Ames there.", "Ames", "Ames"},
        {"clock time", "The bell rang at 4:30 sharp.", "thirty", "4:30"},
        {"clock time with pause", "It was 9 A.M. when she woke.", "AM", "A.M."},
        {"chapter heading", "CHAPTER IV", "Four", "CHAPTER IV"},
        {"regnal numeral", "In the time of Hrodwin III there was peace.", "third", "III"},
        {"respelled name", "Then Dreigh spoke.", "Dray", "Dreigh"},
        {"respelled word", "The cart conveyed wool.", "vaid", "conveyed"},
        {"pause", "He stopped--then ran.", "then", "then"},
        {"part of speech", "As she was present at the time.", "present", "present"},
        {"emphasis", "Do it THIS time, Kit.", "THIS", "THIS"},
        {"ellipsis", "Well\x85 perhaps so.", "perhaps", "perhaps"},
        {"quoted speech", "\"Go home,\" she said.", "home", "home"},
        {"second sentence", "One cow. Two geese went by.", "geese", "geese"},
        {"accented word", "The caf\xE9 was shut.", "caf", "caf\xE9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkedFor(Book(c.paragraph), c.spoken), c.marked) << c.name;
}

TEST(PositionMap, SentenceSpansAreTheSentencesOwnBookText) {
    MemoryRichText view(Book("  Mr. Hale came. \"Was it you?\" he asked\x85 and left.\r\nNext.\r\n"));
    std::vector<std::string> sentences;
    ReadAll(view, [&](const std::string&, const SentenceContext& context) {
        sentences.push_back(view.Text().substr(context.book.begin, context.book.Length()));
    });
    EXPECT_EQ(sentences, (std::vector<std::string>{"Mr. Hale came.", "\"Was it you?\"",
                                                   "he asked\x85 and left.", "Next."}));
}

// Ranges of the spoken text that no book text produced, and ranges past its end.
TEST(PositionMap, RangesFromNoBookTextMarkNothing) {
    MemoryRichText view("It was done.\r\n");
    ReadAll(view, [&](const std::string& spoken, const SentenceContext& context) {
        EXPECT_TRUE(context.origin->BookWords(0, 5).Empty()) << "the voice element";
        EXPECT_TRUE(context.origin->BookWords(spoken.size() - 3, spoken.size()).Empty()) << "its close";
        EXPECT_TRUE(context.origin->BookWords(spoken.size() + 10, spoken.size() + 20).Empty())
            << "past the end";
        EXPECT_TRUE(context.origin->BookWords(9, 4).Empty()) << "backwards";
    });
}

TEST(PositionMap, AParagraphOfTenThousandEllipsesMapsEachPauseToItsEllipsis) {
    const std::string book = "Then" + std::string(10'000, '\x85') + "\r\n";
    MemoryRichText view(book);
    int sentences = 0;
    ReadAll(view, [&](const std::string& spoken, const SentenceContext& context) {
        ++sentences;
        // The 5000th pause of the spoken text comes from the 5000th ellipsis.
        size_t at = 0;
        for (int i = 0; i < 5000; ++i)
            at = spoken.find("<silence", at) + 1;
        EXPECT_EQ(context.origin->BookWords(at - 1, at + 5), (TextSpan{4 + 4999, 4 + 5000}));
        EXPECT_EQ(context.book, (TextSpan{0, 10'004}));
    });
    EXPECT_EQ(sentences, 1);
}

TEST(PositionMap, RewritesMapEveryRangeToTheOriginalRangeBehindIt) {
    // "ab<x>cd" from "abcd": <x> put in; "cd" replaced by "CDE"; "b" removed.
    PositionMap map(4);
    map.Insert(2, 3);
    const size_t hits[] = {5};
    map.Replace("cd", "CDE", hits);
    const size_t erased[] = {1};
    map.Erase(erased);
    // Now "a<x>CDE".
    const struct {
        size_t begin, end;
        std::pair<size_t, size_t> source;
    } cases[] = {
        {0, 1, {0, 1}}, {1, 4, {2, 2}}, {4, 7, {2, 4}}, {5, 6, {2, 4}}, {0, 7, {0, 4}}, {7, 9, {4, 4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(map.SourceOf(c.begin, c.end), c.source) << c.begin << ".." << c.end;
    map.Keep(1, 7);
    EXPECT_EQ(map.SourceOf(3, 4), (std::pair<size_t, size_t>{2, 4}));
}

TEST(PositionMap, WholeWordsWidensToWordsAndDropsBlanks) {
    const struct {
        TextSpan span;
        TextSpan words;
    } cases[] = {
        {{5, 7}, {4, 9}}, {{3, 5}, {4, 9}},    {{4, 9}, {4, 9}},     {{10, 12}, {10, 15}},
        {{3, 3}, {3, 3}}, {{-5, 99}, {0, 16}}, {{15, 16}, {15, 16}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WholeWords("The quick fox's.", c.span), c.words) << c.span.begin;
}

// Every mark of a pass over the shipped book lies in the selected paragraph and covers whole words.
TEST(PositionMap, MarksOfTheShippedBookCoverWholeWordsOfTheSelectedParagraph) {
    const std::string path = std::string(PATHWEND_SOURCE_DIR) + "/resources/Pathwend.rtf";
    MemoryRichText view(LoadDocument(ReadFileBytes(path, path)).PlainText());
    const std::string text = view.Text();
    size_t sentences = 0;
    size_t marks = 0;
    ReadAll(view, [&](const std::string& spoken, const SentenceContext& context) {
        ++sentences;
        ASSERT_GE(context.book.begin, view.SelStart());
        ASSERT_LE(context.book.end, view.SelStart() + view.SelLength());
        for (size_t at = 0; at < spoken.size(); ++at) {
            const TextSpan mark = context.origin->BookWords(at, at + 1);
            if (mark.Empty()) continue;
            ++marks;
            ASSERT_GE(mark.begin, context.book.begin) << spoken;
            ASSERT_LE(mark.end, context.book.end) << spoken;
            ASSERT_EQ(WholeWords(text, mark), mark) << spoken;
        }
    });
    EXPECT_GT(sentences, 1000u);
    EXPECT_GT(marks, sentences);
}

} // namespace
} // namespace pathwend
