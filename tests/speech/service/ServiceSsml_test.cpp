// The SAPI 5 XML of the reading pipeline, and text from the book, as the desktop's speech
// service receives them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "speech/service/ServiceSsml.h"

namespace pathwend {
namespace {

// For the speech service: its module chooses the voice, homographs stay words, pitch is relative.
TEST(SapiXmlToServiceSsml, Translates) {
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"<VOICE REQUIRED=\"Name=Microsoft Sam\">The door was open.</VOICE>",
         "<speak>The door was open.</speak>"},
        {u"she was <partofsp part=\"noun\">present</partofsp>", "<speak>she was present</speak>"},
        {u"at 4<silence msec=\"500\"/>30 <emph>NOW</emph>",
         "<speak>at 4<break time=\"500ms\"/>30 <emphasis level=\"strong\">NOW</emphasis></speak>"},
        {u"<pitch absmiddle=\"-3\"><volume level=\"80\">x</volume></pitch>",
         "<speak><prosody pitch=\"-30%\"><prosody volume=\"80\">x</prosody></prosody></speak>"},
        // Book text that looks like SSML stays text.
        {u"&lt;audio src=\"x.wav\"/&gt;&lt;mark name=\"m\"/&gt;&lt;break time=\"60s\"/&gt;"
         u"&lt;speak&gt; [[x]]",
         "<speak>&lt;audio src=\"x.wav\"/&gt;&lt;mark name=\"m\"/&gt;&lt;break time=\"60s\"/&gt;"
         "&lt;speak&gt; [ [x]]</speak>"},
        {u"<audio src=\"x.wav\">alt</audio><mark name=\"m\"/><speak>x</speak>", "<speak>altx</speak>"},
    };
    for (const auto& [sapi, ssml] : cases)
        EXPECT_EQ(SapiXmlToServiceSsml(sapi), ssml);
}

TEST(SapiXmlToServiceSsml, MarksEachWordWithItsTextAndTheSilenceAfterIt) {
    const std::u16string sapi =
        u"<VOICE REQUIRED=\"Name=Microsoft Sam\"><silence msec=\"200\"/>Go <emph>on</emph>,"
        u"<silence msec=\"500\"/> caf\u00E9 \U0001F600 &amp;</VOICE>";
    std::vector<ServiceWord> words;
    int lead = -1;
    EXPECT_EQ(
        SapiXmlToServiceSsml(sapi, &words, &lead),
        "<speak><break time=\"200ms\"/><mark name=\"w0\"/>Go <emphasis level=\"strong\"><mark name=\"w1\"/>on"
        "</emphasis>,<break time=\"500ms\"/> <mark name=\"w2\"/>caf\xC3\xA9 <mark "
        "name=\"w3\"/>\xF0\x9F\x98\x80 "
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
    EXPECT_EQ(SapiXmlToServiceSsml(sapi),
              "<speak><break time=\"200ms\"/>Go <emphasis level=\"strong\">on</emphasis>,"
              "<break time=\"500ms\"/> caf\xC3\xA9 \xF0\x9F\x98\x80 &amp;</speak>");
}

// A message cut short goes on from a word: the elements open there, and the words from it on.
TEST(ServiceSsmlFromWord, KeepsTheOpenElementsAndTheWordsFromItOn) {
    std::vector<ServiceWord> words;
    const std::string ssml = SapiXmlToServiceSsml(u"<pitch absmiddle=\"-3\"><silence msec=\"200\"/>Go "
                                                  u"<emph>on</emph>,<silence msec=\"500\"/> caf\u00E9 "
                                                  u"<emph>now &lt;here&gt;</emph></pitch>",
                                                  &words);
    const std::pair<size_t, const char*> cases[] = {
        {0, "<speak><prosody pitch=\"-30%\"><mark name=\"w0\"/>Go <emphasis level=\"strong\"><mark "
            "name=\"w1\"/>on</emphasis>,<break time=\"500ms\"/> <mark name=\"w2\"/>caf\xC3\xA9 <emphasis "
            "level=\"strong\"><mark name=\"w3\"/>now <mark "
            "name=\"w4\"/>&lt;here&gt;</emphasis></prosody></speak>"},
        {1,
         "<speak><prosody pitch=\"-30%\"><emphasis level=\"strong\"><mark name=\"w1\"/>on</emphasis>,<break "
         "time=\"500ms\"/> <mark name=\"w2\"/>caf\xC3\xA9 <emphasis level=\"strong\"><mark name=\"w3\"/>now "
         "<mark name=\"w4\"/>&lt;here&gt;</emphasis></prosody></speak>"},
        {2, "<speak><prosody pitch=\"-30%\"><mark name=\"w2\"/>caf\xC3\xA9 <emphasis level=\"strong\"><mark "
            "name=\"w3\"/>now <mark name=\"w4\"/>&lt;here&gt;</emphasis></prosody></speak>"},
        {4, "<speak><prosody pitch=\"-30%\"><emphasis level=\"strong\"><mark "
            "name=\"w4\"/>&lt;here&gt;</emphasis></prosody></speak>"},
        {5, nullptr}, // no such word: the whole message
    };
    for (const auto& [word, rest] : cases)
        EXPECT_EQ(ServiceSsmlFromWord(ssml, word), rest ? rest : ssml) << word;
}

} // namespace
} // namespace pathwend
