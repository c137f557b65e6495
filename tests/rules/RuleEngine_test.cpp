// The rule engine on its own: the substring test, the replacement, one rule in each trigger mode,
// and the chains fed with arbitrary bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "resources/PathwendConst.h"
#include "rules/PronunciationRules.h"
#include "rules/RuleRows.h"

namespace pathwend {
namespace {

using namespace std::string_view_literals;
using namespace rule_rows;

// The match is case-sensitive and runs on raw bytes. An empty sub counts as absent, even in an
// empty text, unlike std::string_view::find, which would find it at 0.
TEST(Contains, ExactBytesAndEmptyIsAbsent) {
    struct Case {
        std::string_view sub, text;
        bool expected;
    };
    // Rows with a zero byte need the sv suffix: a view made from a plain literal would end at the
    // first zero, and "a\0b" would shrink to "a".
    const Case cases[] = {
        {"", "abc", false},     {"a", "", false},       {"", "", false},          {"Mr.", "mr.", false},
        {"Mr.", "Mr.", true},   {"r.", "XMr.", true},   {"\x85", "a\x85z", true}, {"b"sv, "a\0b"sv, true},
        {"\0"sv, "abc", false}, {"abcd", "abc", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Contains(c.sub, c.text), c.expected) << '"' << c.sub << "\" in \"" << c.text << '"';
}

// The search resumes behind each match in the original text, so inserted text is not searched
// again: "aaa" with "a" to "aa" gives six letters and ends. Matches are taken from the left, so
// five hyphens with "---" give "S" and two hyphens left over.
TEST(ReplaceAll, LeftToRightWithoutOverlapOrRescan) {
    struct Case {
        std::string_view text, find, replacement, expected;
    };
    const Case cases[] = {
        {"x----y", "---", "S", "xS-y"},
        {"x-----y", "---", "S", "xS--y"},
        {"aaa", "aa", "b", "ba"},
        {"aaaa", "aa", "b", "bb"},
        {"aaa", "a", "aa", "aaaaaa"},
        {"DEAF AND DUMB, DEAF AND DUMB", "DEAF AND DUMB", "<emph>DEAF AND DUMB</emph>",
         "<emph>DEAF AND DUMB</emph>, <emph>DEAF AND DUMB</emph>"},
        {"-'s end-'s ", "-'s ", "  ", "  end  "},
        {"abab", "ab", "", ""},
        {"no match", "zz", "Q", "no match"},
        {"", "a", "b", ""},
        {"abc", "", "X", "abc"}, // an empty find changes nothing (and does not loop)
        {"a\0b\0"sv, "\0"sv, "-", "a-b-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceAll(c.text, c.find, c.replacement), c.expected) << c.text << " / " << c.find;
}

constexpr int32_t kBefore = 33; // lastChapter before each case; a rule that records nothing keeps it

// The trigger only decides whether the rule runs; the pairs then replace everywhere in the text. "
// tooth " with its blanks does not fire on "toothache" alone, but once it fires elsewhere
// "toothache" changes too. Pairs run in turn on each other's output: "ab" becomes "bb", then "cc".
// One "cr--" blocks the whole text, including a later "--" that would match by itself.
TEST(ApplyRule, TriggerModesPairsAndChapter) {
    struct Case {
        const char* what;
        PronunciationRule rule;
        std::string_view text, expected;
        int32_t chapter;
    };
    const Case cases[] = {
        {"single fires", Row("T", Pair("ab", "X")), "cab ab", "cX X", kBefore},
        {"single absent", Row("T", Pair("ab", "X")), "a b", "a b", kBefore},
        {"trigger without find", Row("T", Trigger("a"), Pair("zz", "Y")), "a", "a", kBefore},
        {"trigger holds the find", Row("T", Trigger(" tooth "), Pair("tooth", "toooth")), "toothache",
         "toothache", kBefore},
        {"trigger holds the find, fires", Row("T", Trigger(" tooth "), Pair("tooth", "toooth")),
         "a tooth toothache", "a toooth tooothache", kBefore},
        {"either, both", Row("T", Either("p", "q"), Pair("p", "P"), Pair("q", "Q")), "p q", "P Q", kBefore},
        {"either, second only", Row("T", Either("p", "q"), Pair("p", "P"), Pair("q", "Q")), "q q", "Q Q",
         kBefore},
        {"either, neither", Row("T", Either("p", "q"), Pair("p", "P"), Pair("q", "Q")), "x", "x", kBefore},
        {"pairs in order", Row("T", Either("a", "zz"), Pair("a", "b"), Pair("b", "c")), "ab", "cc", kBefore},
        {"excluding fires", Row("T", TriggerUnless("--", "cr--"), Pair("--", "_")), "a--b", "a_b", kBefore},
        {"excluding blocked", Row("T", TriggerUnless("--", "cr--"), Pair("--", "_")), "cr--a--b", "cr--a--b",
         kBefore},
        {"excluding, first absent", Row("T", TriggerUnless("--", "cr--"), Pair("--", "_")), "cr-", "cr-",
         kBefore},
        {"chapter recorded", Row("T", ChapterHeading(7, "H VII", "h seven")), "H VII.", "h seven.", 7},
        {"chapter not fired", Row("T", ChapterHeading(7, "H VII", "h seven")), "h vii", "h vii", kBefore},
        {"empty text", Row("T", ChapterHeading(7, "H VII", "h seven")), "", "", kBefore},
    };
    for (const Case& c : cases) {
        // Set anew for each row, so that the 7 recorded by the heading row cannot pass for the
        // result of a later one.
        int32_t chapter = kBefore;
        EXPECT_EQ(ApplyRule(c.rule, std::string(c.text), chapter), c.expected) << c.what;
        EXPECT_EQ(chapter, c.chapter) << c.what;
    }
}

// Builds the whole markup string that the sentence chain takes, with nothing between the tags and
// the sentence.
std::string Wrap(std::string_view sentence) {
    return std::string(VoiceOpenMarkup) + std::string(sentence) + std::string(VoiceCloseMarkup);
}

TEST(Chains, OddBytes) {
    struct Case {
        std::string_view paragraph, paragraphOut; // stage A
        // These are strings and not views because Wrap returns a temporary, which a view in the
        // table would outlive.
        std::string sentence, sentenceOut;        // stage B, whole markup string
    };
    // The two stages are separate inputs in each row; the paragraph result is not passed on. A
    // zero byte must not end the work early: both "Mr." around it are expanded, and the colon
    // after it still becomes a pause.
    const Case cases[] = {
        {"", "", "", ""},
        {"Mr.\0Mr."sv, "Mister\0Mister"sv, Wrap("a\0:"sv), Wrap("a\0<silence msec=\"500\"/>"sv)},
        {"\xff\xfe\x80", "\xff\xfe\x80", Wrap("\x85\xa0"), Wrap("<silence msec=\"500\"/>\xa0")},
        {"<emph></emph>", "<emph></emph>", Wrap(""), Wrap("")},
        {"\r\n", "\r\n", std::string(VoiceCloseMarkup), std::string(VoiceCloseMarkup)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ApplyParagraphRules(std::string(c.paragraph)), c.paragraphOut);
        int32_t chapter = kBefore;
        EXPECT_EQ(ApplySentenceRules(c.sentence, chapter), c.sentenceOut);
        EXPECT_EQ(chapter, kBefore);
    }
}

TEST(Chains, RandomBytesNeverBreakTheChains) {
    // Bytes weighted towards the characters the rules look at, so that many rows fire.
    const std::string_view alphabet = "CHAPTER XLIV.-:/<>\"'\x85\0\xff\r\nMr.Sh!eyed hearted"sv;
    // The seed is fixed and mt19937 gives the same sequence on every platform, so a failing round
    // can be repeated.
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 199, so the empty text is among the possible inputs.
        std::string text(random() % 200, ' ');
        // About one byte in four may have any value; the others are drawn from the alphabet, zero
        // byte included.
        for (char& byte : text)
            byte =
                random() % 4 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
        // Here the stages are chained: the sentence rules get what the paragraph rules made of the
        // bytes, markup included.
        const std::string paragraph = ApplyParagraphRules(text);
        int32_t chapter = 0;
        const std::string sentence = ApplySentenceRules(Wrap(paragraph), chapter);
        // The count starts at 0, so this accepts either no heading at all or a recorded chapter up
        // to 79.
        ASSERT_GE(chapter, 0);
        ASSERT_LE(chapter, 79);
        // Only the first six characters, "<VOICE", have to survive the rules. On failure the
        // message shows the generated bytes as they were before either chain ran.
        ASSERT_TRUE(sentence.starts_with(VoiceOpenMarkup.substr(0, 6))) << text;
    }
}

} // namespace
} // namespace pathwend
