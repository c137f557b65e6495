// The SAPI 5 XML of the reading pipeline, and text from the book, as espeak-ng receives them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "speech/SapiMarkup.h"
#include "speech/VoiceParams.h"

namespace pathwend {
namespace {

struct Case {
    const char16_t* sapi;
    const char* ssml;
};

class SapiXmlToSsmlTest : public testing::TestWithParam<Case> {};

TEST_P(SapiXmlToSsmlTest, Translates) {
    EXPECT_EQ(SapiXmlToSsml(GetParam().sapi), GetParam().ssml);
}

const Case Cases[] = {
    // Voice element: SAPI names, case-insensitive, mapped; anything else is the default English voice.
    {u"<VOICE REQUIRED=\"Name=Microsoft Sam\">The door was open.</VOICE>",
     "<voice name=\"en-us\">The door was open.</voice>"},
    {u"<voice required='gender=male; NAME=microsoft sam'>Hi</voice>", "<voice name=\"en-us\">Hi</voice>"},
    {u"<VOICE REQUIRED=\"Name=Nobody\">Hi</VOICE>", "<voice name=\"en\">Hi</voice>"},
    {u"<VOICE OPTIONAL=\"Name=Microsoft Sam\">Hi</VOICE>", "<voice name=\"en-us\">Hi</voice>"},
    {u"<VOICE REQUIRED=\"Name=Microsoft Sam\"></VOICE>", ""},
    // A closing tag with blanks after its '<', as two sentence rules leave it, still closes.
    {u"<VOICE REQUIRED=\"Name=Microsoft Sam\">It was  suh< /VOICE>",
     "<voice name=\"en-us\">It was  suh</voice>"},
    {u"<VOICE REQUIRED=\"Name=Microsoft Sam\"> >ur< /VOICE>", "<voice name=\"en-us\"> &gt;ur</voice>"},
    // Pauses and emphasis.
    {u"at 4<silence msec=\"500\"/>30.", "at 4<break time=\"500ms\"/>30."},
    {u"a<SILENCE MSEC=\"99999999\"/>b<silence msec=\"x\"/>c</silence>", "a<break time=\"10000ms\"/>bc"},
    {u"I <emph>NEVER</emph> did", "I <emphasis level=\"strong\">NEVER</emphasis> did"},
    // Part of speech: the homographs get their phonemes, other words stay words.
    {u"she was <partofsp part=\"noun\">present</partofsp>", "she was  [[pr'Ez@nt]] "},
    {u"<partofsp part=\"Verb\"> Address</partofsp> to", "  [[a#dr'Es]]  to"},
    {u"he <partofsp part=\"verb\">wound</partofsp> a rope", "he  [[w'aUnd]]  a rope"},
    {u"<partofsp part=\"noun\">table</partofsp>", "table"},
    {u"<partofsp part=\"modifier\">present</partofsp>", "present"},
    {u"<partofsp part=\"noun\">a <emph>b</emph></partofsp>", "a <emphasis level=\"strong\">b</emphasis>"},
    // Pitch, volume and rate; closes with no open element are dropped, overlaps stay well formed.
    {u"<VOICE REQUIRED=\"Name=Microsoft Sam\">Hi</PITCH></VOLUME></RATE></VOICE>",
     "<voice name=\"en-us\">Hi</voice>"},
    {u"<PITCH MIDDLE=\"5\"><VOLUME LEVEL=\"80\"><RATE SPEED=\"-10\">Hi</PITCH></VOLUME></RATE>",
     "<prosody pitch=\"+50%\"><prosody volume=\"80\"><prosody rate=\"33%\">Hi</prosody></prosody></prosody>"},
    {u"<pitch absmiddle=\"-10\"><rate absspeed=\"+20\">x</rate></pitch>",
     "<prosody pitch=\"0\"><prosody rate=\"300%\">x</prosody></prosody>"},
    {u"<emph>a<rate speed=\"5\">b</emph>c</rate>",
     "<emphasis level=\"strong\">a<prosody rate=\"173%\">b</prosody></emphasis><prosody "
     "rate=\"173%\">c</prosody>"},
    {u"<pitch middle=\"-2\"/>low<emph>x",
     "<prosody pitch=\"-20%\">low<emphasis level=\"strong\">x</emphasis></prosody>"},
    {u"<volume>x</volume>", "x"},
    // Everything else is text, and cannot steer the engine.
    {u"Smith & Co <b>bold</b> 3 < 4 > 2", "Smith &amp; Co bold 3 &lt; 4 &gt; 2"},
    {u"&amp;&lt;tag&gt; &#65;&#x42; &nbsp; &#0;", "&amp;&lt;tag&gt; AB &amp;nbsp; \xEF\xBF\xBD"},
    {u"<audio src=\"/etc/passwd\">alt</audio><speak xml:base=\"/tmp\">x<break time=\"9s\"/>", "altx"},
    {u"<VOICE REQUIRED=\"Name=Microsoft Sam\"", "&lt;VOICE REQUIRED=\"Name=Microsoft Sam\""},
    {u"say [[h@l'oU]] \x01"
     u"50S",
     "say [ [h@l'oU]]  50S"},
    {u"\u201CYes\u2026\u201D caf\u00E9 \xD800",
     "\xE2\x80\x9CYes\xE2\x80\xA6\xE2\x80\x9D caf\xC3\xA9 \xEF\xBF\xBD"},
};

INSTANTIATE_TEST_SUITE_P(Table, SapiXmlToSsmlTest, testing::ValuesIn(Cases));

class SapiXmlToServiceSsmlTest : public testing::TestWithParam<Case> {};

TEST_P(SapiXmlToServiceSsmlTest, Translates) {
    EXPECT_EQ(SapiXmlToServiceSsml(GetParam().sapi), GetParam().ssml);
}

// For the speech service: its module chooses the voice, homographs stay words, pitch is relative.
const Case ServiceCases[] = {
    {u"<VOICE REQUIRED=\"Name=Microsoft Sam\">The door was open.</VOICE>",
     "<speak>The door was open.</speak>"},
    {u"she was <partofsp part=\"noun\">present</partofsp>", "<speak>she was present</speak>"},
    {u"at 4<silence msec=\"500\"/>30 <emph>NOW</emph>",
     "<speak>at 4<break time=\"500ms\"/>30 <emphasis level=\"strong\">NOW</emphasis></speak>"},
    {u"<pitch absmiddle=\"-3\"><volume level=\"80\">x</volume></pitch>",
     "<speak><prosody pitch=\"-30%\"><prosody volume=\"80\">x</prosody></prosody></speak>"},
    // Book text that looks like SSML stays text.
    {u"&lt;audio src=\"x.wav\"/&gt;&lt;mark name=\"m\"/&gt;&lt;break time=\"60s\"/&gt;&lt;speak&gt; [[x]]",
     "<speak>&lt;audio src=\"x.wav\"/&gt;&lt;mark name=\"m\"/&gt;&lt;break time=\"60s\"/&gt;&lt;speak&gt; [ "
     "[x]]</speak>"},
    {u"<audio src=\"x.wav\">alt</audio><mark name=\"m\"/><speak>x</speak>", "<speak>altx</speak>"},
};

INSTANTIATE_TEST_SUITE_P(Table, SapiXmlToServiceSsmlTest, testing::ValuesIn(ServiceCases));

TEST(SapiXmlToServiceSsml, MarksEachWordWithItsTextAndTheSilenceAfterIt) {
    const std::u16string sapi = u"<VOICE REQUIRED=\"Name=Microsoft Sam\"><silence msec=\"200\"/>Go <emph>on</emph>,"
                                u"<silence msec=\"500\"/> caf\u00E9 \U0001F600 &amp;</VOICE>";
    std::vector<ServiceWord> words;
    int lead = -1;
    EXPECT_EQ(SapiXmlToServiceSsml(sapi, &words, &lead),
              "<speak><break time=\"200ms\"/><mark name=\"w0\"/>Go <emphasis level=\"strong\"><mark name=\"w1\"/>on"
              "</emphasis>,<break time=\"500ms\"/> <mark name=\"w2\"/>caf\xC3\xA9 <mark name=\"w3\"/>\xF0\x9F\x98\x80 "
              "<mark name=\"w4\"/>&amp;</speak>");
    const auto at = [&](std::u16string_view s) { return static_cast<uint32_t>(sapi.find(s)); };
    const std::vector<ServiceWord> expected = {
        {at(u"Go"), at(u"Go") + 2, 0},
        {at(u"on"), at(u",<") + 1, 500}, // a tag does not part a word
        {at(u"caf"), at(u"caf") + 4, 0},
        {at(u"\U0001F600"), at(u"\U0001F600") + 2, 0}, // both halves of the pair
        {at(u"&amp;"), at(u"&amp;") + 1, 0},
    };
    EXPECT_EQ(words, expected);
    EXPECT_EQ(lead, 200);
    // Without words asked for, the message is the same but for the marks.
    EXPECT_EQ(SapiXmlToServiceSsml(sapi), "<speak><break time=\"200ms\"/>Go <emphasis level=\"strong\">on</emphasis>,"
                                          "<break time=\"500ms\"/> caf\xC3\xA9 \xF0\x9F\x98\x80 &amp;</speak>");
}

TEST(PlainTextToSapiXml, ReadsBackAsTheSameText) {
    EXPECT_EQ(SapiXmlToSsml(PlainTextToSapiXml(u"<emph>a & b</emph>")), "&lt;emph&gt;a &amp; b&lt;/emph&gt;");
}

TEST(SapiXmlToSsml, ListenersVoiceStandsInForEveryVoiceElement) {
    const std::u16string sentence =
        u"<VOICE REQUIRED=\"Name=Microsoft Sam\">Hi</VOICE> <voice required=\"Name=X\">x";
    const struct {
        const char* override;
        const char* ssml;
    } cases[] = {
        {"", "<voice name=\"en-us\">Hi</voice> <voice name=\"en\">x</voice>"},
        {"en-gb-scotland",
         "<voice name=\"en-gb-scotland\">Hi</voice> <voice name=\"en-gb-scotland\">x</voice>"},
        {"en-us+m3", "<voice name=\"en-us+m3\">Hi</voice> <voice name=\"en-us+m3\">x</voice>"},
        // Not a voice name: ignored, so it cannot break out of the attribute.
        {"en\"><audio src=\"x", "<voice name=\"en-us\">Hi</voice> <voice name=\"en\">x</voice>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SapiXmlToSsml(sentence, c.override), c.ssml) << c.override;
    // The narrator's default voice is the one the book's markup names: choosing it changes nothing.
    EXPECT_EQ(SapiXmlToSsml(sentence.substr(0, 47), DefaultNarratorVoice),
              SapiXmlToSsml(sentence.substr(0, 47)));
}

TEST(SapiXmlToSsml, LeavesOutTheVoiceElementOfTheVoiceSpeakingAlready) {
    const struct {
        const char16_t* sapi;
        const char* override;
        const char* inUse;
        const char* ssml;
    } cases[] = {
        // Its end stays a clause's end, in a form that names no voice.
        {u"<VOICE REQUIRED=\"Name=Microsoft Sam\">The door.</VOICE>", "", "en-us", "The door.<prosody/>"},
        {u"<VOICE REQUIRED=\"Name=Microsoft Sam\">The door.</VOICE>", "", "en",
         "<voice name=\"en-us\">The door.</voice>"},
        {u"<VOICE REQUIRED=\"Name=Microsoft Sam\">The door.</VOICE>", "", "",
         "<voice name=\"en-us\">The door.</voice>"},
        {u"<VOICE REQUIRED=\"Name=Nobody\">Hi</VOICE>", "", "en", "Hi<prosody/>"},
        {u"<VOICE REQUIRED=\"Name=Microsoft Sam\">Hi</VOICE>", "en-gb-scotland", "en-gb-scotland",
         "Hi<prosody/>"},
        {u"<VOICE REQUIRED=\"Name=Microsoft Sam\">Hi</VOICE>", "en-gb-scotland", "en-us",
         "<voice name=\"en-gb-scotland\">Hi</voice>"},
        // Inside another voice, the voice speaking there is the inner element's concern.
        {u"<VOICE REQUIRED=\"Name=Microsoft Sam\">a <VOICE REQUIRED=\"Name=Nobody\">b</VOICE> "
         u"<VOICE REQUIRED=\"Name=Microsoft Sam\">c</VOICE></VOICE>",
         "", "en-us", "a <voice name=\"en\">b</voice> c<prosody/><prosody/>"},
        {u"<VOICE REQUIRED=\"Name=Nobody\">a <VOICE REQUIRED=\"Name=Microsoft Sam\">b</VOICE></VOICE>", "",
         "en-us", "<voice name=\"en\">a <voice name=\"en-us\">b</voice></voice>"},
        // The other elements are closed and opened as before.
        {u"<VOICE REQUIRED=\"Name=Microsoft Sam\"><emph>a</VOICE> b</emph>", "", "en-us",
         "<emphasis level=\"strong\">a</emphasis><prosody/><emphasis level=\"strong\"> b</emphasis>"},
        // An element left out that holds nothing leaves nothing, as one written out does.
        {u"a<VOICE REQUIRED=\"Name=Microsoft Sam\"></VOICE> b", "", "en-us", "a b"},
    };
    for (const auto& c : cases) {
        const std::u16string_view sapi(c.sapi);
        EXPECT_EQ(SapiXmlToSsml(sapi, c.override, nullptr, c.inUse), c.ssml) << c.inUse;
        std::vector<uint32_t> sources;
        EXPECT_EQ(SapiXmlToSsml(sapi, c.override, &sources, c.inUse), c.ssml) << c.inUse;
    }
}

TEST(EspeakVoiceForSapiName, KnowsSamAndNoStranger) {
    EXPECT_EQ(EspeakVoiceForSapiName("microsoft SAM"), "en-us");
    EXPECT_EQ(EspeakVoiceForSapiName("Microsoft Anna"), std::nullopt);
}

} // namespace
} // namespace pathwend

namespace pathwend {
namespace {

// A piece as the table writes it: its text (or "<N ms>" for a silence) and its prosody.
std::string Describe(const SpeechPiece& p) {
    if (p.text.empty()) return "<" + std::to_string(p.silenceMs) + " ms>";
    char prosody[96];
    std::snprintf(prosody, sizeof prosody, "%s r%.2f p%.2f v%.2f%s", p.emphasis ? " emph" : "", p.rate, p.pitch,
                  p.volume,
                  p.part == SpeechPiece::Part::Noun   ? " noun"
                  : p.part == SpeechPiece::Part::Verb ? " verb"
                                                      : "");
    return "[" + p.text + "]" + prosody;
}

struct PieceCase {
    const char16_t* sapi;
    std::vector<std::string> pieces;
};

const PieceCase PieceCases[] = {
    {u"Plain text.", {"[Plain text.] r1.00 p1.00 v1.00"}},
    {u"<voice required=\"Name=Microsoft Sam\">One<silence msec=\"250\"/>two</voice>",
     {"[One] r1.00 p1.00 v1.00", "<250 ms>", "[two] r1.00 p1.00 v1.00"}},
    {u"a <EMPH>b</emph> c", {"[a ] r1.00 p1.00 v1.00", "[b] emph r1.00 p1.00 v1.00", "[ c] r1.00 p1.00 v1.00"}},
    {u"<rate speed=\"10\"><pitch middle=\"-20\"><volume level=\"50\">x</volume>y</pitch></rate>",
     {"[x] r3.00 p0.71 v0.50", "[y] r3.00 p0.71 v1.00"}},
    {u"<rate speed=\"5\">a<rate absspeed=\"-10\">b</rate>c</rate>",
     {"[a] r1.73 p1.00 v1.00", "[b] r0.33 p1.00 v1.00", "[c] r1.73 p1.00 v1.00"}},
    {u"the <partofsp part=\"verb\">present</partofsp> &amp; <partofsp part=\"Noun\">present</partofsp>",
     {"[the ] r1.00 p1.00 v1.00", "[present] r1.00 p1.00 v1.00 verb", "[ & ] r1.00 p1.00 v1.00",
      "[present] r1.00 p1.00 v1.00 noun"}},
    {u"<partofsp part=\"adj\">live</partofsp> on", {"[live on] r1.00 p1.00 v1.00"}},
    {u"</emph>x<silence msec=\"0\"/><silence msec=\"99999\"/><bogus>y</bogus>\x01",
     {"[x] r1.00 p1.00 v1.00", "<10000 ms>", "[y ] r1.00 p1.00 v1.00"}},
};

TEST(SapiXmlToPieces, CutsWhereTheProsodyChanges) {
    for (const PieceCase& c : PieceCases) {
        std::vector<std::string> got;
        for (const SpeechPiece& p : SapiXmlToPieces(c.sapi))
            got.push_back(Describe(p));
        EXPECT_EQ(got, c.pieces) << std::u16string_view(c.sapi).size();
    }
}

TEST(SapiXmlToPieces, EachByteLeadsBackToItsSapiText) {
    const std::u16string sapi = u"<emph>A&amp;\U0001F600</emph>b";
    const std::vector<SpeechPiece> pieces = SapiXmlToPieces(sapi);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].text, "A&\xF0\x9F\x98\x80");
    EXPECT_EQ(pieces[0].sources, (std::vector<uint32_t>{6, 7, 12, 12, 12, 12}));
    EXPECT_EQ(pieces[1].sources, (std::vector<uint32_t>{21}));
}

} // namespace
} // namespace pathwend
