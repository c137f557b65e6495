// The text cut into the clauses Festival says one at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "speech/festival/Stretches.h"

namespace pathwend {
namespace {

// The rate is fixed at 32000 samples a second, 32 to the millisecond, so the silences expected
// below follow from it: 250 ms is [8000] and 10 ms is [320].
std::vector<Stretch> Cut(const std::u16string& sapi, const VoiceParams& voice = {}) {
    return CutIntoStretches(SapiXmlToPieces(sapi), voice, 32000);
}

// The stretches as one line: texts between bars, a silence as its samples in brackets.
std::string Shown(const std::vector<Stretch>& stretches) {
    std::string shown;
    // A stretch without text counts as a silence. No stretches at all give an empty string, which
    // is what a text of punctuation alone must come to.
    for (const Stretch& s : stretches)
        shown += (shown.empty() ? "" : "|") +
                 (s.text.empty() ? "[" + std::to_string(s.silenceSamples) + "]" : s.text);
    return shown;
}

// n words of four letters.
std::string Words(int n) {
    std::string words;
    for (int i = 0; i < n; ++i)
        words += i ? " abcd" : "abcd";
    return words;
}

// Widens byte by byte, so it holds for ASCII only.
std::u16string Utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

TEST(Stretches, CutAtClausesProsodyAndSilences) {
    // Long enough that the first comma after it cuts, while the commas of a short sentence such as
    // "One, two;" do not. With no comma it runs on to the full stop, uncut.
    const std::u16string longClause(300, u'a');
    // The last case has neither punctuation nor markup: 100 words are 499 characters, and the cut
    // falls at a blank after 91 words, 91 * 5 - 1 = 454 characters. That blank is in neither
    // stretch, whereas a cut at a change of prosody keeps it, as in "then |soft".
    const struct {
        std::u16string sapi;
        std::string shown;
    } cases[] = {
        {u"One, two; three: four. Five! Six? Seven", "One, two; three: four.|Five!|Six?|Seven"},
        {u"Mr. Smith paid 1,000 dollars at 4:30.", "Mr. Smith paid 1,000 dollars at 4:30."},
        {u"Yes. No. Dr. Who.", "Yes.|No.|Dr. Who."},
        {u"\u201CYes,\u201D she said\u2014twice\u2026 caf\u00E9", "\"Yes,\" she said, twice...|cafe"},
        {u"one<silence msec=\"250\"/>two", "one|[8000]|two"},
        {u"<rate speed=\"5\">fast</rate> then <volume level=\"50\">soft</volume>", "fast|then |soft"},
        {u"<emph>all</emph> one <partofsp part=\"noun\">present</partofsp>", "all one present"},
        {u"... \u2014 !", ""},
        {u"<voice required=\"Name=Microsoft Sam\">The end.</voice>", "The end."},
        {longClause + u" b. c", std::string(300, 'a') + " b.|c"},
        {longClause + u", b, c", std::string(300, 'a') + ",|b, c"},
        {Utf16(Words(100)), Words(91) + "|" + Words(9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(Shown(Cut(c.sapi)), c.shown);
    }
}

TEST(Stretches, EachByteKnowsItsSourceAndHowItIsSaid) {
    const std::u16string sapi = u"<emph>all</emph> \u201Cthe <partofsp part=\"verb\">record</partofsp>";
    const std::vector<Stretch> stretches = Cut(sapi);
    ASSERT_EQ(stretches.size(), 1u);
    const Stretch& s = stretches[0];
    ASSERT_EQ(s.text, "all \"the record");
    // The loop indexes both lists by the byte of the text, so their sizes must match first.
    ASSERT_EQ(s.sources.size(), s.text.size());
    ASSERT_EQ(s.marks.size(), s.text.size());
    for (size_t i = 0; i < s.text.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sapi[s.sources[i]], s.text[i] == '"' ? u'\u201C' : char16_t(s.text[i]));
        // Bytes 0 to 2 are "all" and "record" starts at byte 9; the quote and "the" between them
        // carry no mark.
        EXPECT_EQ(s.marks[i], i < 3 ? Emphasised : i >= 9 ? SaidAsVerb : 0);
    }
}

TEST(Stretches, ProsodyAndTheTextsEnd) {
    VoiceParams listener;
    listener.rate = 350;
    listener.volume = 50;
    const std::vector<Stretch> s =
        Cut(u"<pitch middle=\"10\"><rate speed=\"-10\">Slow, high</rate></pitch><silence msec=\"10\"/> end. ",
            listener);
    ASSERT_EQ(Shown(s), "Slow, high|[320]|end.");
    // The listener's 350 alone doubles the speed, as the last stretch shows; the markup's -10
    // divides by three, and the two multiply: 2 / 3.
    EXPECT_DOUBLE_EQ(s[0].speed, 2.0 / 3);
    EXPECT_NEAR(s[0].halfTones, 6, 1e-9); // a factor of 2^(1/2)
    EXPECT_DOUBLE_EQ(s[0].gain, 0.5);
    EXPECT_DOUBLE_EQ(s[2].speed, 2);
    // The pitch ended with its element, and the listener set none.
    EXPECT_DOUBLE_EQ(s[2].halfTones, 0);
    EXPECT_TRUE(s[0].silenceFollows);
    // A silence after a stretch does not by itself end the sentence.
    EXPECT_FALSE(s[0].endsSentence);
    EXPECT_FALSE(s[2].silenceFollows);
    EXPECT_TRUE(s[2].endsSentence);
    const std::vector<Stretch> cut = Cut(u"First. Two, <volume level=\"50\">three</volume> four");
    ASSERT_EQ(Shown(cut), "First.|Two, |three|four");
    EXPECT_TRUE(cut[0].endsSentence);
    EXPECT_FALSE(cut[1].endsSentence);
    EXPECT_FALSE(cut[2].endsSentence);
    EXPECT_TRUE(cut[3].endsSentence); // the text's end
}

} // namespace
} // namespace pathwend
