// Every engine linked as a library says the book's markup alike: one fixture paragraph holding
// every element the reading pipeline writes, spoken with each engine's voice and measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "speech/Voices.h"
#include "tests/speech/SignalMeasures.h"

namespace pathwend {
namespace {

struct Spoken {
    std::vector<int16_t> samples;
    std::vector<SpokenWord> words;
    int rate = 0;
};

Spoken Speak(std::u16string_view sapi, const std::string& voice, int rate = DefaultRate, int volume = DefaultVolume) {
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

std::vector<double> FrameRms(const Spoken& s) {
    return signal::FrameRms(s.samples, s.rate);
}

// The loudness of the frames with sound.
double Rms(const Spoken& s) {
    double sum = 0;
    size_t loud = 0;
    for (double f : FrameRms(s))
        if (f > 300) sum += f * f, ++loud;
    return loud ? std::sqrt(sum / double(loud)) : 0;
}

double MedianF0(const Spoken& s) {
    return signal::MedianF0(s.samples, s.rate);
}

// Seconds from the first to the last frame of sound.
double SpeechSeconds(const Spoken& s) {
    const std::vector<double> rms = FrameRms(s);
    const auto first = std::find_if(rms.begin(), rms.end(), [](double f) { return f > 300; });
    const auto last = std::find_if(rms.rbegin(), rms.rend(), [](double f) { return f > 300; });
    if (first == rms.end()) return 0;
    return double((rms.rend() - last) - (first - rms.begin())) / 100;
}

// The longest run of quiet frames inside the speech, in seconds, and where it ends (sample).
std::pair<double, int64_t> LongestPause(const Spoken& s) {
    const std::vector<double> rms = FrameRms(s);
    const auto first = std::find_if(rms.begin(), rms.end(), [](double f) { return f > 300; }) - rms.begin();
    size_t best = 0, bestEnd = 0, run = 0;
    for (size_t i = static_cast<size_t>(first); i < rms.size(); ++i) {
        run = rms[i] < 100 ? run + 1 : 0;
        if (run > best) best = run, bestEnd = i + 1;
    }
    return {double(best) / 100, int64_t(bestEnd) * (s.rate / 100)};
}

std::string Narrow(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

const std::u16string Paragraph =
    u"<VOICE REQUIRED=\"Name=Microsoft Sam\">The <emph>present</emph> was <partofsp part=\"noun\">record"
    u"</partofsp> dry.<silence msec=\"700\"/>Then <rate speed=\"5\">the</rate> <pitch middle=\"5\">road</pitch> "
    u"<volume level=\"80\">came</volume> down.</VOICE>";

class EveryEngine : public testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        const VoiceCheck check = CheckVoice(GetParam());
        ASSERT_TRUE(check.problem.empty()) << GetParam() << ": " << check.problem;
    }
    std::string Voice() const { return GetParam(); }
};

TEST_P(EveryEngine, TellsTheWordsInOrderByTheirPlaceInTheText) {
    const Spoken s = Speak(Paragraph, Voice());
    // Each word by where it starts in the text (an engine may count a word's end with or without
    // the stop after it).
    std::vector<size_t> starts;
    int64_t last = -1;
    for (const SpokenWord& w : s.words) {
        starts.push_back(w.begin);
        EXPECT_GE(w.sample, last) << w.begin;
        EXPECT_GT(w.end, w.begin);
        last = w.sample;
    }
    std::vector<size_t> expected;
    const std::u16string_view text(Paragraph);
    size_t from = 0;
    for (const char16_t* word : {u"The", u"present", u"was", u"record", u"dry.", u"Then", u"the", u"road", u"came",
                                 u"down."})
        expected.push_back(from = text.find(std::u16string_view(word), from + 1));
    EXPECT_EQ(starts, expected);
}

TEST_P(EveryEngine, ASilenceIsItsPauseAndTheNextWordStartsWhenItIsHeard) {
    const Spoken s = Speak(Paragraph, Voice());
    const auto [pause, end] = LongestPause(s);
    EXPECT_GE(pause, 0.68) << Voice();
    EXPECT_LE(pause, 0.70 + 0.45) << Voice(); // the silence and the sentence's own pause
    const auto then = std::find_if(s.words.begin(), s.words.end(), [](const SpokenWord& w) {
        return Narrow(std::u16string_view(Paragraph).substr(w.begin, 4)) == "Then";
    });
    ASSERT_NE(then, s.words.end());
    EXPECT_NEAR(double(then->sample - end) / s.rate, 0.0, 0.05) << "word event against the onset";
}

TEST_P(EveryEngine, TheFirstWordStartsWithTheFirstSound) {
    const Spoken s = Speak(u"Ready at last.", Voice());
    ASSERT_FALSE(s.words.empty());
    const std::vector<double> rms = FrameRms(s);
    const auto onset = std::find_if(rms.begin(), rms.end(), [](double f) { return f > 300; }) - rms.begin();
    EXPECT_NEAR(double(s.words.front().sample) / s.rate, double(onset) / 100, 0.05);
}

TEST_P(EveryEngine, EmphasisRateVolumeAndPitchAreHeard) {
    const std::u16string plain = u"We found the key in the long grass by the gate.";
    const Spoken base = Speak(plain, Voice());
    const Spoken emphasised = Speak(u"We found the <emph>key in the long grass</emph> by the gate.", Voice());
    const bool longer = SpeechSeconds(emphasised) > 1.04 * SpeechSeconds(base);
    const bool higher = MedianF0(emphasised) > 1.03 * MedianF0(base);
    EXPECT_TRUE(longer || higher) << SpeechSeconds(emphasised) << " s, " << MedianF0(emphasised) << " Hz against "
                                  << SpeechSeconds(base) << " s, " << MedianF0(base) << " Hz";
    const Spoken fast = Speak(u"<rate speed=\"10\">" + plain + u"</rate>", Voice());
    EXPECT_LT(SpeechSeconds(fast), 0.75 * SpeechSeconds(base));
    const Spoken listenerFast = Speak(plain, Voice(), 2 * DefaultRate);
    EXPECT_LT(SpeechSeconds(listenerFast), 0.75 * SpeechSeconds(base));
    const Spoken soft = Speak(u"<volume level=\"30\">" + plain + u"</volume>", Voice());
    EXPECT_LT(Rms(soft), 0.6 * Rms(base));
    const Spoken listenerSoft = Speak(plain, Voice(), DefaultRate, 30);
    EXPECT_LT(Rms(listenerSoft), 0.6 * Rms(base));
    const Spoken high = Speak(u"<pitch middle=\"10\">" + plain + u"</pitch>", Voice());
    EXPECT_GT(MedianF0(high), 1.15 * MedianF0(base));
}

TEST_P(EveryEngine, SaysTheSameTextAlikeEveryTime) {
    if (EngineOfVoice(Voice()) == "espeak-ng")
        GTEST_SKIP() << "espeak-ng carries some of its state from one text to the next; the export speaks "
                        "every chapter in a process of its own";
    EXPECT_EQ(Speak(Paragraph, Voice()).samples, Speak(Paragraph, Voice()).samples);
}

INSTANTIATE_TEST_SUITE_P(Voices, EveryEngine, testing::Values("festival:cmu_us_slt_arctic_hts", "flite:slt", "en-us"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             for (const char* c = info.param; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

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

TEST(Voices, AVoiceThatCannotSpeakSaysWhy) {
    for (const char* voice : {"festival:nonesuch", "flite:nonesuch"}) {
        const VoiceCheck check = CheckVoice(voice);
        EXPECT_TRUE(check.name.empty());
        EXPECT_NE(check.problem.find("package"), std::string::npos) << check.problem;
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
    EXPECT_EQ(NaturalDialogue("festival:cmu_us_slt_arctic_hts"), "flite:slt");
    for (const VoiceEntry& voice : voices)
        EXPECT_EQ(CheckVoice(voice.name).name, voice.name);
}

} // namespace
} // namespace pathwend
