// The voices of every engine by one kind of name: the catalogue, the natural defaults, the checks,
// and the resampling to the rate the caller asks for. What each engine's voices do is tested by
// tests/speech/Synthesizer_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "speech/SpeechLevel.h"
#include "speech/Voices.h"

namespace pathwend {
namespace {

// Renders marked-up text to samples in memory and checks the result by measurement, since engines
// differ in their exact sound. Speak gathers the samples and the word events of one text; the
// helpers below cut the samples into 10 ms frames and derive loudness, pitch, length and pauses
// from them. A frame above an RMS of 300 counts as sound, one below 100 as quiet. The
// parameterised tests repeat the same checks for one voice of each engine, mostly comparing a
// changed sentence with its plain form, and the closing tests cover resampling, unknown voices and
// the default choice.
struct Spoken {
    std::vector<int16_t> samples;
    std::vector<SpokenWord> words;
    int rate = 0;
};

Spoken Speak(std::u16string_view sapi, const std::string& voice, int rate = DefaultRate,
             int volume = DefaultVolume) {
    Spoken spoken;
    spoken.rate = VoiceSampleRate(voice);
    const WordSink words = [&](const SpokenWord& word) { spoken.words.push_back(word); };
    SpeakToSamples(
        sapi, VoiceParams{voice, rate, volume}, spoken.rate,
        [&](std::span<const int16_t> samples) {
            spoken.samples.insert(spoken.samples.end(), samples.begin(), samples.end());
            return true;
        },
        &words);
    return spoken;
}

const std::u16string Paragraph =
    u"<VOICE REQUIRED=\"Name=Microsoft Sam\">The <emph>present</emph> was <partofsp part=\"noun\">record"
    u"</partofsp> dry.<silence msec=\"700\"/>Then <rate speed=\"5\">the</rate> <pitch "
    u"middle=\"5\">road</pitch> "
    u"<volume level=\"80\">came</volume> down.</VOICE>";

// A voice spoken at another rate than its own: its words' samples at that rate, where its sound is.
TEST(Voices, AVoiceResampledKeepsItsWordsOnItsSound) {
    const Spoken own = Speak(Paragraph, "flite:slt");
    Spoken resampled;
    const WordSink words = [&](const SpokenWord& word) { resampled.words.push_back(word); };
    SpeakToSamples(
        Paragraph, VoiceParams{"flite:slt"}, 32000,
        [&](std::span<const int16_t> samples) {
            resampled.samples.insert(resampled.samples.end(), samples.begin(), samples.end());
            return true;
        },
        &words);
    ASSERT_EQ(resampled.words.size(), own.words.size());
    EXPECT_NEAR(double(resampled.samples.size()), 2.0 * double(own.samples.size()), 64);
    for (size_t i = 0; i < own.words.size(); ++i) {
        EXPECT_EQ(resampled.words[i].begin, own.words[i].begin);
        EXPECT_EQ(resampled.words[i].sample, 2 * own.words[i].sample);
    }
}

TEST(Voices, AVoiceResampledToAnotherRateSaysTheSameTextAlikeEveryTime) {
    const auto speak = [] {
        std::vector<int16_t> samples;
        SpeakToSamples(Paragraph, VoiceParams{"flite:slt"}, 32000, [&](std::span<const int16_t> part) {
            samples.insert(samples.end(), part.begin(), part.end());
            return true;
        });
        return samples;
    };
    const std::vector<int16_t> first = speak();
    EXPECT_GT(first.size(), 2 * 16000u); // twice Flite's own rate: over a second at 16 kHz
    EXPECT_EQ(first, speak());
}

// The engines' voices come 13 dB apart (Flite's kal to its slt); each is heard at one level, so
// that the narrator's voice and the dialogue's are as loud as each other.
TEST(Voices, EveryVoiceIsHeardAtOneLevel) {
    const std::u16string story =
        u"The mill stood at the bend of the river, where the water ran slow and brown. Every morning the "
        u"miller opened the sluice and listened to the wheel. \"Good day,\" said the carter, and set down "
        u"two sacks of grain. The miller nodded, wiped his hands and went back inside.";
    double quietest = 0, loudest = -100;
    for (const char* voice :
         {"flite:rms", "flite:slt", "flite:awb", "flite:kal", "festival:cmu_us_slt_arctic_hts", "en-us"}) {
        const Spoken spoken = Speak(story, voice);
        const double level = ActiveSpeechLevel(spoken.samples, spoken.rate);
        SCOPED_TRACE(voice);
        EXPECT_GT(level, -40.0); // spoken
        quietest = std::min(quietest, level);
        loudest = std::max(loudest, level);
    }
    EXPECT_LT(loudest - quietest, 1.5);
}

TEST(Voices, AVoiceThatCannotSpeakSaysWhy) {
    for (const char* voice : {"festival:nonesuch", "flite:nonesuch"}) {
        const VoiceCheck check = CheckVoice(voice);
        EXPECT_TRUE(check.name.empty());
        EXPECT_NE(check.problem.find("package"), std::string::npos) << check.problem;
        // Speaking must throw as well, so a caller that skips the check does not get silence.
        EXPECT_THROW(Speak(u"Hello.", voice), std::runtime_error) << voice;
    }
    EXPECT_FALSE(CheckVoice("nonesuch-voice").problem.empty());
}

TEST(Voices, TheDefaultIsTheNaturalVoiceUnderstoodBestAndListedFirst) {
    const std::vector<VoiceEntry> voices = SpeakingVoices(true);
    ASSERT_FALSE(voices.empty());
    EXPECT_EQ(voices.front().name, NaturalNarrator());
    EXPECT_EQ(NaturalNarrator(), "flite:rms");
    EXPECT_EQ(voices.at(1).name, "festival:cmu_us_slt_arctic_hts");
    EXPECT_EQ(NaturalDialogue(NaturalNarrator()), "festival:cmu_us_slt_arctic_hts");
    // Of the other sex than the narrator, where one can speak.
    EXPECT_EQ(NaturalDialogue("festival:cmu_us_slt_arctic_hts"), "flite:awb");
    for (const VoiceEntry& voice : voices)
        EXPECT_EQ(CheckVoice(voice.name).name, voice.name);
}

} // namespace
} // namespace pathwend
