// The two rule tables as data (labels, chapter headings, markup) and the worked examples of the
// chains.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "resources/PathwendConst.h"
#include "rules/PronunciationRules.h"

namespace pathwend {
namespace {

// Joins the markup constants directly instead of calling the reading code's wrapper, so these
// tests depend only on the constants and the rules.
std::string Wrap(std::string_view sentence) {
    return std::string(VoiceOpenMarkup) + std::string(sentence) + std::string(VoiceCloseMarkup);
}

// Runs stage B on a bare sentence inside its voice element and returns the sentence part again;
// a result that has lost its envelope comes back whole, so that the comparison fails visibly.
std::string SentenceRules(std::string_view sentence, int32_t& chapter) {
    std::string out = ApplySentenceRules(Wrap(sentence), chapter);
    // Both ends must be intact before the cut below, which subtracts the two markup lengths from
    // the size of the result; on a shorter result that subtraction could wrap around.
    if (!out.starts_with(VoiceOpenMarkup) || !out.ends_with(VoiceCloseMarkup)) return "envelope lost: " + out;
    return out.substr(VoiceOpenMarkup.size(), out.size() - VoiceOpenMarkup.size() - VoiceCloseMarkup.size());
}

TEST(RuleTables, LabelsAreTheRowNumbersInOrder) {
    // The stage letter is a char added to a std::string, so it is put in front: index 0 of the
    // paragraph table gives "A1". A row inserted in the middle shifts the labels of all rows after
    // it, including those that other tests here name, such as B10, B88, B322 and B326.
    for (auto [table, stage] : {std::pair{ParagraphRuleTable, 'A'}, std::pair{SentenceRuleTable, 'B'}})
        for (std::size_t i = 0; i < table.size(); ++i)
            EXPECT_EQ(table[i].Label, stage + std::to_string(i + 1));
}

TEST(RuleTables, EveryRowIsWellFormed) {
    for (auto table : {ParagraphRuleTable, SentenceRuleTable})
        for (const PronunciationRule& r : table) {
            EXPECT_FALSE(r.Trigger.empty()) << r.Label;
            // A second trigger must be present exactly when the mode uses one; a leftover in a
            // Single row fails as much as a missing one elsewhere.
            EXPECT_EQ(r.OtherTrigger.empty(), r.Mode == TriggerMode::Single) << r.Label;
            // This is an assertion that ends the test, because PairCount bounds the loop that
            // indexes Pairs.
            ASSERT_TRUE(r.PairCount == 1 || r.PairCount == 2) << r.Label;
            for (int i = 0; i < r.PairCount; ++i) {
                EXPECT_FALSE(r.Pairs[i].Find.empty()) << r.Label;
                EXPECT_FALSE(r.Pairs[i].Replacement.empty()) << r.Label;
            }
            // Chapter 0 marks a row that is not a chapter heading; ChapterRows relies on this to
            // pick out the others.
            EXPECT_TRUE(r.Chapter >= 0 && r.Chapter <= 79) << r.Label;
        }
}

// Stage B sees the voice element and the markup that earlier rows insert; apart from B1's "/"
// and the two rows written to meet a tag (B322, B326), no row may match inside any of it.
TEST(RuleTables, NoRowMatchesInsideMarkup) {
    const std::string_view markup[] = {VoiceOpenMarkup,
                                       VoiceCloseMarkup,
                                       ProsodyCloseMarkup,
                                       "<silence msec=\"500\"/>",
                                       "<emph></emph>",
                                       "<partofsp part=\"noun\"></partofsp>",
                                       "<partofsp part=\"verb\"></partofsp>"};
    // Paragraph rows are held to the same rule, since stage A inserts the silence tag too and its
    // later rows then run over it.
    for (auto table : {ParagraphRuleTable, SentenceRuleTable})
        for (const PronunciationRule& r : table) {
            if (r.Label == "B322" || r.Label == "B326") continue;
            // Single rows have an empty OtherTrigger, so empty strings reach the check below; it
            // relies on Contains answering false when the text to look for is empty.
            std::vector<std::string_view> texts{r.OtherTrigger, r.Pairs[0].Find, r.Pairs[1].Find};
            // The slash that triggers B1 occurs in every closing tag, so B1 can fire on markup
            // alone. Its finds are still checked, which is what keeps it from changing a tag.
            if (r.Label != "B1") texts.push_back(r.Trigger);
            for (std::string_view m : markup)
                for (std::string_view t : texts)
                    EXPECT_FALSE(Contains(t, m)) << r.Label << " \"" << t << "\" in " << m;
        }
}

// Chapter headings, written out independently of the table.
std::string Roman(int n) {
    // Values run from large to small with the subtractive pairs in their places, so taking the
    // largest that fits gives the usual numeral: 44 takes XL, leaving 4, then IV, for XLIV. The
    // list stops at L, enough for chapters up to 79.
    static const std::pair<int, const char*> digits[] = {{50, "L"}, {40, "XL"}, {10, "X"}, {9, "IX"},
                                                         {5, "V"},  {4, "IV"},  {1, "I"}};
    std::string out;
    for (auto [value, letters] : digits)
        for (; n >= value; n -= value)
            out += letters;
    return out;
}

// Spells a number exactly as the table does, irregular capitals and blanks included, for 1 to 79;
// 80 would read past the end of tens. Examples are 39 "Thirty Nine", 43 "Forty three", 61 "Sixty
// one " and 70 "seventy ".
std::string Words(int n) {
    static const char* units[] = {"", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};
    static const char* teens[] = {"Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                                  "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
    static const char* tens[] = {"", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "seventy"};
    auto lower = [](std::string s) {
        // Setting bit 0x20 makes an ASCII capital lower case. The string must not be empty, which
        // holds because the only call is made for a unit other than 0.
        s[0] = static_cast<char>(s[0] | 0x20);
        return s;
    };
    const int ten = n / 10, unit = n % 10;
    if (n < 10) return units[n];
    if (n < 20) return teens[unit];
    // 69 has to return before the general path, which would give "Sixty nine " with a capital and
    // a trailing blank.
    if (n == 69) return "sixty nine";
    std::string out = tens[ten];
    if (unit != 0) out += std::string(" ") + (n < 40 ? units[unit] : lower(units[unit]));
    // From 60 on the words end in a blank, so the heading "CHAPTER LX." becomes "Chapter Sixty ."
    // with a gap before the period.
    if (n >= 60) out += ' ';
    return out;
}

// Keeps pointers in table order, because the position of a heading row relative to the others is
// part of what the tests below check.
std::vector<const PronunciationRule*> ChapterRows() {
    std::vector<const PronunciationRule*> rows;
    for (const PronunciationRule& r : SentenceRuleTable)
        if (r.Chapter != 0) rows.push_back(&r);
    return rows;
}

TEST(ChapterHeadings, RowsFollowTheNumeralAndWordRules) {
    // The order runs downward from 79 to 1, except that 39 stands ahead of 44 to 40. That costs
    // nothing: XXXIX is not the beginning of any of those numerals, nor any of them of it.
    std::vector<int> expectedOrder;
    for (int n = 79; n >= 45; --n)
        expectedOrder.push_back(n);
    expectedOrder.push_back(39);
    for (int n = 44; n >= 40; --n)
        expectedOrder.push_back(n);
    for (int n = 38; n >= 1; --n)
        expectedOrder.push_back(n);

    const auto rows = ChapterRows();
    // Both vectors are indexed together below, so unequal sizes must stop the test. With 79 rows,
    // the labels B10 and B88 at the ends also show that no other row stands between the headings.
    ASSERT_EQ(rows.size(), expectedOrder.size());
    EXPECT_EQ(rows.front()->Label, "B10");
    EXPECT_EQ(rows.back()->Label, "B88");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PronunciationRule& r = *rows[i];
        const int n = expectedOrder[i];
        EXPECT_EQ(r.Chapter, n) << r.Label;
        EXPECT_EQ(r.Mode, TriggerMode::Single) << r.Label;
        EXPECT_EQ(r.PairCount, 1) << r.Label;
        EXPECT_EQ(r.Trigger, "CHAPTER " + Roman(n)) << r.Label;
        EXPECT_EQ(r.Pairs[0].Find, r.Trigger) << r.Label;
        EXPECT_EQ(r.Pairs[0].Replacement, "Chapter " + Words(n)) << r.Label;
    }
}

// All finds begin with "CHAPTER ", so one holds another when its numeral begins with the other's.
// Were "CHAPTER I" to run before "CHAPTER III", it would leave "Chapter OneII" and the longer row
// would find nothing.
TEST(ChapterHeadings, ARowWhoseFindHoldsAnothersStandsFirst) {
    const auto rows = ChapterRows();
    int pairs = 0;
    for (std::size_t x = 0; x < rows.size(); ++x)
        for (std::size_t y = 0; y < rows.size(); ++y)
            if (x != y && Contains(rows[x]->Pairs[0].Find, rows[y]->Pairs[0].Find)) {
                ++pairs;
                EXPECT_LT(y, x) << rows[y]->Label << " should stand before " << rows[x]->Label;
            }
    // The exact count proves that the loop really compared something. LXXVIII alone contributes
    // six pairs: L, LX, LXX, LXXV, LXXVI and LXXVII.
    EXPECT_EQ(pairs, 221);
}

// Runs the whole sentence chain, so it also catches a row outside the headings that would alter
// the result. A replaced heading cannot match a shorter one later, since it now reads "Chapter"
// and the finds are in capitals.
TEST(ChapterHeadings, EveryHeadingFiresItsOwnRow) {
    for (int n = 1; n <= 79; ++n) {
        // Reset for each heading, so that a row which records nothing shows up as 0 instead of
        // keeping the previous number.
        int32_t chapter = 0;
        EXPECT_EQ(SentenceRules("CHAPTER " + Roman(n) + ".", chapter), "Chapter " + Words(n) + ".") << n;
        EXPECT_EQ(chapter, n);
    }
}

// The value lies outside the 0 to 79 that a row may hold, so no row could record it by accident.
constexpr int32_t kUnchanged = -5; // lastChapter before each example; a case that records nothing keeps it
// A macro, because adjacent string literals join at compile time and the rows can then place the
// tag inside their expected text.
#define PAUSE "<silence msec=\"500\"/>"

TEST(WorkedExamples, Chains) {
    struct Case {
        char stage;
        std::string_view in, out; // stage B: the sentence without its voice element
        int32_t chapter = kUnchanged;
    };
    // Several rows pin down order. In "a-----b" the three-hyphen row takes three and the
    // two-hyphen row the rest, giving two pauses. "CHAPTER LXXX." has no row, so the one for LXX
    // fires, leaves an X and records 70. With both II and V in a sentence, V's row runs first and
    // II's overwrites its number, hence 2.
    const Case cases[] = {
        // Paragraph rules.
        {'A', "Mr. Gray met the Dr. at 4:30 P.M.", "Mister Gray met the  Doctor  at four thirty PM " PAUSE},
        {'A', "The Rev. came at 4:30 P.M. by U.S. mail.",
         "The Reverand came at four thirty PM " PAUSE " by  ewe ess  mail."},
        {'A', "at 4:30.", "at 4:30."},
        {'A', "We left at 6 A.M. The sun rose.", "We left at 6 AM " PAUSE " The sun rose."},
        {'A', "i.e. the rest", " I E  the rest"},
        {'A', "XMr.", "XMister"},
        {'A', "XAlex. came", "XAlex. came"}, // A12 fires on "Alex." but its find " Alex." is absent
        {'A', "He said d--d and d---d.",
         "He said (minor expleteive deleted)  and (minor expleteive deleted) ."},
        // Pauses and the sentence-level rows B1 to B9.
        {'B', "at 4:30.", "at 4" PAUSE "30."},
        {'B', "10:15", "10" PAUSE "15"},
        {'B', "a---b", "a" PAUSE "b"},
        {'B', "a----b", "a" PAUSE "-b"},
        {'B', "a-----b", "a" PAUSE PAUSE "b"},
        {'B', "She cried--no--more.", "She cried" PAUSE "no" PAUSE "more."},
        {'B', "She cr--cried--no.", "She cr--cried--no."},
        {'B', "Well\x85 so.", "Well" PAUSE " so."},
        {'B', "this and/or that", "this and or that"},
        {'B', "P R E F A C E", "preface"},
        // Chapter headings.
        {'B', "CHAPTER XLIII.", "Chapter Forty three.", 43},
        {'B', "CHAPTER XLIV", "Chapter Forty four", 44},
        {'B', "CHAPTER LXXX.", "Chapter seventy X.", 70},
        {'B', "Chapter II", "Chapter II"},
        {'B', "CHAPTER II and CHAPTER V", "Chapter Two and Chapter Five", 2},
        {'B', "CHAPTER XXXIX.", "Chapter Thirty Nine.", 39},
        {'B', "CHAPTER LXIX.", "Chapter sixty nine.", 69},
        {'B', "CHAPTER LX.", "Chapter Sixty .", 60},
        {'B', "CHAPTER L.", "Chapter Fifty.", 50},
        // Words and phrases.
        {'B', "The Ole man and the ole dog.", "The ol' man and the ol' dog."},
        {'B', "the ole dog", "the ol' dog"},
        {'B', "His tooth ached and the toothache grew.", "His toooth ached and the tooothache grew."},
        {'B', "The toothache grew.", "The toothache grew."},
        {'B', "It was his Business to know.", "It was his B biz ness  to know."},
        {'B', "It was his business to know.", "It was his business to know."},
        {'B', "IT WAS THE END.", "IT <emph>WAS</emph> <emph>thee</emph> END."},
        {'B', "It is ALL over, is it?", "It is <emph>all</emph> over, is it?"},
        {'B', "Are YOU sure YOU'RE right?", "Are <emph>YOU</emph> sure <emph>YOU</emph>'RE right?"},
        {'B', "He was one-eyed and wall-eyed.", "He was one-ide and wall-ide."},
        {'B', "A bass voice sang bass.", "A  base voice  sang basz."},
        {'B', "We live to live and they live.", "We lyve to liv and they live."},
        {'B', "He read poetry and had read it.", "He reed poetry and had read it."},
        {'B', "They were blessed with rain.", "They were  blest with  rain."},
        {'B', "A DEAF AND DUMB MATTER to me.", "A <emph><emph>DEAF AND DUMB</emph></emph> MATTER to me."},
    };
    for (const Case& c : cases) {
        int32_t chapter = kUnchanged;
        // Only the chosen stage runs. Paragraph rules are not given the chapter variable, so stage
        // A rows keep the default and the check below holds for them too.
        const std::string out =
            c.stage == 'A' ? ApplyParagraphRules(std::string(c.in)) : SentenceRules(c.in, chapter);
        EXPECT_EQ(out, c.out) << c.stage << ": " << c.in;
        EXPECT_EQ(chapter, c.chapter) << c.stage << ": " << c.in;
    }
}

} // namespace
} // namespace pathwend
