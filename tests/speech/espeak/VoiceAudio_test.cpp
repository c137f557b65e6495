// The listener's speed and volume as espeak-ng speaks them, and the voices it knows. Whole
// sentences in two voices are compared by the export tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "speech/espeak/EspeakSynth.h"

namespace pathwend {
namespace {

const std::u16string Sentence = u"<VOICE REQUIRED=\"Name=Microsoft Sam\">The ferry left at noon.</VOICE>";

std::vector<int16_t> Synthesize(const VoiceParams& voice, const std::u16string& text = Sentence) {
    std::vector<int16_t> all;
    SynthesizeToSamples(text, voice, [&](std::span<const int16_t> s) {
        all.insert(all.end(), s.begin(), s.end());
        return true;
    });
    return all;
}

double Peak(const std::vector<int16_t>& s) {
    int peak = 0;
    for (int16_t x : s)
        peak = std::max(peak, std::abs(int(x)));
    return peak;
}

TEST(VoiceAudio, RateAndVolumeChangeLengthAndLoudness) {
    const std::vector<int16_t> normal = Synthesize({});
    EXPECT_LT(Synthesize({"", 350}).size(), normal.size() * 0.65);
    EXPECT_GT(Synthesize({"", 90}).size(), normal.size() * 1.5);
    EXPECT_LT(Peak(Synthesize({"", DefaultRate, 30})), Peak(normal) * 0.5);
    EXPECT_EQ(Peak(Synthesize({"", DefaultRate, 0})), 0);
}

// Each text is spoken in its own voice whatever was spoken before it: a text without a voice
// element in the default voice, one in Sam's voice element in the voice standing in for Sam.
// The American voice flaps the t of "water"; the default English one does not.
TEST(VoiceAudio, EachTextIsInItsOwnVoiceWhateverCameBefore) {
    VoiceParams dialogue;
    dialogue.voice = "en-gb-scotland";
    const struct {
        const char* what;
        std::function<void()> before;
    } cases[] = {
        {"Sam's text", [] { Synthesize({}); }},
        {"a text in the dialogue voice", [&] { Synthesize(dialogue); }},
        {"a text without a voice element", [] { Synthesize({}, u"The water was high."); }},
        {"a voice tried by name", [] { VoiceLoadProblem("en-gb-x-rp"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        EXPECT_NE(SpokenPhonemes(u"water").find("w'O:t3"), std::string::npos);
        c.before();
        EXPECT_NE(SpokenPhonemes(u"<VOICE REQUIRED=\"Name=Microsoft Sam\">water</VOICE>").find("w'O:t#3"),
                  std::string::npos);
    }
}

TEST(VoiceAudio, AVoiceThatCannotLoadIsReportedAndLeftOut) {
    // An MBROLA voice without the MBROLA program: known to espeak-ng, but it does not load.
    // (espeak-ng's samples differ a little from one text to the next in one process; the export
    // tests compare whole files, each made by a fresh process.)
    EXPECT_EQ(KnownVoiceName("MB-EN1"), "mb-en1");
    EXPECT_EQ(VoiceLoadProblem("mb-en1"), "espeak-ng could not load the voice mb-en1");
    EXPECT_EQ(VoiceLoadProblem("en-us"), "");
    const size_t normal = Synthesize({}).size();
    EXPECT_NEAR(double(Synthesize({"mb-en1"}).size()), double(normal), normal * 0.02);
}

TEST(EspeakVoices, NamesAsEspeakTakesThem) {
    const std::vector<std::string> english = InstalledVoices(true);
    EXPECT_NE(std::find(english.begin(), english.end(), "en-us"), english.end());
    EXPECT_NE(std::find(english.begin(), english.end(), "en-gb-scotland"), english.end());
    EXPECT_EQ(std::find(english.begin(), english.end(), "mb-en1"), english.end()); // needs MBROLA
    EXPECT_TRUE(std::is_sorted(english.begin(), english.end()));
    const std::vector<std::string> all = InstalledVoices(false);
    EXPECT_GT(all.size(), english.size());
    EXPECT_NE(std::find(all.begin(), all.end(), "de"), all.end());

    const struct {
        const char* name;
        const char* known;
    } names[] = {{"en-us", "en-us"},       {"EN-GB-Scotland", "en-gb-scotland"},
                 {"en-us+m3", "en-us+m3"}, {"en-us+nobody", ""},
                 {"klingon", ""},          {"", ""}};
    for (const auto& n : names)
        EXPECT_EQ(KnownVoiceName(n.name), n.known) << n.name;
    EXPECT_EQ(EspeakSynthesizer().CheckVoice("En-Us").name, "en-us");
    EXPECT_EQ(EspeakSynthesizer().CheckVoice("mb-en1").name, "");
}

} // namespace
} // namespace pathwend
