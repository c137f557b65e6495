// The SAPI 5 XML of the reading pipeline, and text from the book, as espeak-ng receives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "speech/Lexicon.h"
#include "speech/SapiMarkup.h"
#include "speech/VoiceParams.h"
#include "speech/espeak/EspeakSsml.h"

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

TEST(PlainTextToSapiXml, ReadsBackAsTheSameText) {
    EXPECT_EQ(SapiXmlToSsml(PlainTextToSapiXml(u"<emph>a & b</emph>")), "&lt;emph&gt;a &amp; b&lt;/emph&gt;");
}

// A word of the lexicon is phoneme input, its characters from the word's first: the word events
// espeak-ng tells for it lead to the word. Letters that only look like it stay text.
TEST(SapiXmlToSsml, ALexiconsWordsBecomePhonemesFromTheWordsFirstCharacter) {
    const Lexicon lexicon = Lexicon::Read("<lexicon alphabet=\"ipa\"><lexeme><grapheme>on eszt</grapheme>"
                                          "<phoneme>ˈɑːnɪst</phoneme></lexeme></lexicon>",
                                          "", nullptr);
    const std::u16string sapi = u"<emph>Quite on eszt</emph>, ON ESZT &amp; on esztly.";
    std::vector<uint32_t> sources;
    const std::string ssml = SapiXmlToSsml(sapi, {}, &sources, {}, &lexicon);
    EXPECT_EQ(ssml,
              "<emphasis level=\"strong\">Quite  [['A:nIst]] </emphasis>,  [['A:nIst]]  &amp; on esztly.");
    ASSERT_EQ(sources.size(), ssml.size()); // ASCII: a character a byte
    EXPECT_EQ(sources[ssml.find("[[")], sapi.find(u"on eszt"));
    EXPECT_EQ(sources[ssml.find("]]")], sapi.find(u"on eszt"));
    EXPECT_EQ(sources[ssml.rfind("[[")], sapi.find(u"ON ESZT"));
    // Without one, the text as it is.
    EXPECT_EQ(SapiXmlToSsml(u"on eszt"), "on eszt");
}

TEST(EspeakPhonemes, IpaBecomesEspeakNgsEnglishPhonemes) {
    EXPECT_EQ(EspeakPhonemes("ˈɑːnɪst"), "'A:nIst");
    EXPECT_EQ(EspeakPhonemes("ˌʌnkənˈfaɪnd"), ",Vnk@nf'aInd");
    EXPECT_EQ(EspeakPhonemes("ˈwaʊnd ˈʌp"), "w'aUnd 'Vp");
    EXPECT_EQ(EspeakPhonemes("ˈtʃɜːɹtʃ"), "tS'3:rtS");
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
