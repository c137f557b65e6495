// A SAPI text cut into what Flite says in one go: tokens with their prosody and their SAPI text,
// utterances and silences.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "speech/flite/FliteText.h"

namespace pathwend {
namespace {

// Cuts SAPI texts into utterances for Flite and checks where the cuts fall and what each token
// carries. Cut hands the same text to the parser and to the cutter, because the tokens' begin and
// end are offsets into the SAPI text, markup included. Render writes the utterances as one line
// for the table of cases; the other tests read the sizes, source ranges and prosody from the
// utterances themselves.
std::vector<FliteUtterance> Cut(std::u16string_view sapi) {
    return CutForFlite(sapi, SapiXmlToPieces(sapi));
}

// Utterances parted by " / ", each token as Flite gets it (whitespace left out), a silence as
// "<N>", the rest of a cut sentence after "+".
std::string Render(const std::vector<FliteUtterance>& utterances) {
    std::string out;
    for (const FliteUtterance& u : utterances) {
        out += out.empty() ? "" : " / ";
        // An utterance without tokens stands for a silence.
        if (u.tokens.empty()) out += "<" + std::to_string(u.silenceMs) + ">";
        if (u.continuation) out += "+";
        // The first token is known by its address, so t has to stay a reference: a copy would
        // never match, and a space would come before the first token too.
        for (const FliteToken& t : u.tokens)
            out +=
                (&t == &u.tokens.front() ? "" : " ") + t.prepunctuation + "[" + t.name + "]" + t.punctuation;
    }
    return out;
}

TEST(CutForFlite, TokensUtterancesAndSilences) {
    // Some rows show limits: a silence of 0 ms gives no utterance, a dash with no token before it
    // becomes a comma in front of the next one, and neither "Mr." nor an initial ends a sentence.
    // In the long rows "Oh," has too few tokens before its comma to be cut off, and "fourteen,"
    // too few after it, 3 where 4 are needed.
    const struct {
        const char16_t* sapi;
        const char* cut;
    } cases[] = {
        {u"Ann said, \"the record\" (old).", "[Ann] [said], \"[the] [record]\" ([old])."},
        {u"He left. She stayed! Mr. Bo came: then A. B. Smith spoke",
         "[He] [left]. / [She] [stayed]! / [Mr]. [Bo] [came]: / [then] [A]. [B]. [Smith] [spoke]"},
        {u"Yes , no ... maybe", "[Yes], [no]... [maybe]"},
        {u"\u2014 well", ",[well]"},
        {u"at 4<silence msec=\"300\"/>30.", "[at] [4] / <300> / [30]."},
        {u"<silence msec=\"200\"/><silence msec=\"0\"/>", "<200>"},
        {u"Don\u2019t go\u2014stay \u201chere\u201d, caf\u00e9 \u00c6sop",
         "[Don't] [go], [stay] \"[here]\", [cafe] [AEsop]"},
        {u"a <emph>big</emph>, red dog", "[a] [big], [red] [dog]"},
        {u"", ""},
        // A long sentence: its first clause on its own, once, and only with 4 tokens on each side.
        {u"Oh, the man who kept the ferry, whom nobody liked, rowed over the river, slowly, to the other "
         u"side.",
         "[Oh], [the] [man] [who] [kept] [the] [ferry], / +[whom] [nobody] [liked], [rowed] [over] [the] "
         "[river], "
         "[slowly], [to] [the] [other] [side]."},
        {u"One two three four five six seven eight nine ten eleven twelve thirteen fourteen, fifteen sixteen "
         u"seventeen",
         "[One] [two] [three] [four] [five] [six] [seven] [eight] [nine] [ten] [eleven] [twelve] [thirteen] "
         "[fourteen], [fifteen] [sixteen] [seventeen]"},
        {u"The man, who kept the ferry.", "[The] [man], [who] [kept] [the] [ferry]."},
    };
    for (const auto& c : cases) {
        // The views passed on point into this string, which therefore has to outlive the call.
        const std::u16string sapi = c.sapi;
        EXPECT_EQ(Render(Cut(sapi)), c.cut) << std::string(sapi.begin(), sapi.end());
    }
}

// A very long sentence: its rest is cut again at clauses of 12 tokens or more while it is long.
TEST(CutForFlite, AVeryLongSentenceIsSaidInClauses) {
    // Words w0 to w59, with commas after the 6th, 11th, 21st, 31st and 46th.
    std::u16string sentence;
    for (int i = 0; i < 60; ++i) {
        const std::string word =
            "w" + std::to_string(i) + (i == 5 || i == 10 || i == 20 || i == 30 || i == 45 ? "," : "");
        sentence += (i ? u" " : u"") + std::u16string(word.begin(), word.end());
    }
    std::vector<size_t> sizes;
    std::vector<bool> continued;
    for (const FliteUtterance& u : Cut(sentence + u".")) {
        sizes.push_back(u.tokens.size());
        continued.push_back(u.continuation);
    }
    // The first clause is cut off at 6 tokens. The next comma would give only 5 (w6 to w10), so
    // the clause runs on to w20 and has 15; from w21 the comma at w30 gives 10, again under 12, so
    // it runs to w45 and has 25. The last 14 stay whole.
    EXPECT_EQ(sizes, (std::vector<size_t>{6, 15, 25, 14}));
    EXPECT_EQ(continued, (std::vector<bool>{false, true, true, true}));
}

TEST(CutForFlite, EachNameLeadsBackToItsSapiText) {
    const std::u16string sapi =
        u"<voice required=\"Name=Microsoft Sam\">\u201cBo &amp; <emph>caf\u00e9</emph>,\u201d he said: "
        u"&#233;t&#233; \U0001F600x.</voice>";
    std::vector<std::u16string> texts;
    for (const FliteUtterance& u : Cut(sapi))
        for (const FliteToken& t : u.tokens)
            texts.push_back(sapi.substr(t.begin, t.end - t.begin));
    // Ranges cover the raw source, so an entity counts with all its characters: "&amp;" is five
    // for one sign. Quotes, punctuation, tags and the emoji before "x" lie outside them.
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"Bo", u"&amp;", u"caf\u00e9", u"he", u"said",
                                                  u"&#233;t&#233;", u"x"}));
}

TEST(CutForFlite, TokensTakeTheProsodyOfTheirPiece) {
    const std::vector<FliteUtterance> cut = Cut(
        u"<rate speed=\"10\">fast <emph>and loud</emph></rate> <pitch middle=\"-10\"><volume level=\"50\">"
        u"low</volume></pitch> <partofsp part=\"noun\">present</partofsp>, "
        u"<partofsp part=\"verb\">record</partofsp>.");
    // Changes of prosody alone do not part an utterance, so all six tokens are in the first.
    ASSERT_EQ(cut.size(), 1u);
    // Stretch is a factor on length, the inverse of speed: rate 10 is three times as fast, so 1 /
    // 3, and emphasis multiplies that. Pitch -10 gives 2^(-1/2), about 0.71.
    const struct {
        const char* name;
        double stretch, f0, gain;
        SpeechPiece::Part part;
    } expected[] = {
        {"fast", 1 / 3.0, 1, 1, SpeechPiece::Part::None},
        {"and", EmphasisStretch / 3, EmphasisF0, 1, SpeechPiece::Part::None},
        {"loud", EmphasisStretch / 3, EmphasisF0, 1, SpeechPiece::Part::None},
        {"low", 1, std::sqrt(0.5), 0.5, SpeechPiece::Part::None},
        {"present", 1, 1, 1, SpeechPiece::Part::Noun},
        {"record", 1, 1, 1, SpeechPiece::Part::Verb},
    };
    // Checked before the loop, which indexes both lists by the same i.
    ASSERT_EQ(cut[0].tokens.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const FliteToken& t = cut[0].tokens[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(t.name, expected[i].name);
        EXPECT_DOUBLE_EQ(t.stretch, expected[i].stretch);
        EXPECT_DOUBLE_EQ(t.f0, expected[i].f0);
        EXPECT_DOUBLE_EQ(t.gain, expected[i].gain);
        EXPECT_EQ(t.part, expected[i].part);
    }
}

} // namespace
} // namespace pathwend
