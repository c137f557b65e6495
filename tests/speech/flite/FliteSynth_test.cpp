// Flite's voices through the engine interface: one paragraph holding every markup element,
// measured in the samples and the word events each voice gives. The tests run over a table of
// engines and voices: another engine's voices are more rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "speech/flite/FliteSynth.h"
#include "tests/speech/SignalMeasures.h"

namespace pathwend {
namespace {

const std::u16string Paragraph =
    u"<voice required=\"Name=Microsoft Sam\">Ann said the <emph>record</emph> was old, and Bo &amp; I "
    u"laughed.<silence msec=\"600\"/> Every <partofsp part=\"verb\">record</partofsp> is a "
    u"<partofsp part=\"noun\">present</partofsp> <pitch middle=\"10\">in many old songs</pitch>, "
    u"<rate speed=\"5\">said the ferry man</rate> <volume level=\"40\">in a low voice</volume>.</voice>";

struct Spoken {
    std::vector<int16_t> samples;
    std::vector<SpokenWord> words;
    std::vector<std::u16string> texts; // each word's range of the SAPI text
};

Spoken Speak(Synthesizer& engine, const std::u16string& sapi, const VoiceParams& voice) {
    Spoken spoken;
    const WordSink words = [&](const SpokenWord& w) {
        spoken.words.push_back(w);
        spoken.texts.push_back(sapi.substr(w.begin, w.end - w.begin));
    };
    engine.Synthesize(
        sapi, voice,
        [&](std::span<const int16_t> s) {
            spoken.samples.insert(spoken.samples.end(), s.begin(), s.end());
            return true;
        },
        &words);
    return spoken;
}

std::u16string Without(std::u16string text, std::u16string_view open, std::u16string_view close) {
    for (std::u16string_view tag : {open, close})
        text.erase(text.find(tag), tag.size());
    return text;
}

std::string Narrow(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

// The samples from the start of the n-th word whose text is word (counted from 0) to the start of
// the word after the last of words.
std::span<const int16_t> WordsSpan(const Spoken& s, std::u16string_view first, size_t words, int nth = 0) {
    for (size_t i = 0; i + words < s.words.size(); ++i)
        if (s.texts[i] == first && nth-- == 0)
            return std::span<const int16_t>(s.samples).subspan(
                size_t(s.words[i].sample), size_t(s.words[i + words].sample - s.words[i].sample));
    ADD_FAILURE() << "no " << Narrow(first) << " followed by " << words << " words";
    return {};
}

double Length(std::span<const int16_t> s) {
    return double(s.size());
}

// A row of the table the tests run over: an engine, one of its voices and the voice's rate.
struct EngineVoice {
    Synthesizer& (*engine)();
    const char* voice;
    int rate;
};

class SynthesizerVoice : public testing::TestWithParam<EngineVoice> {
  protected:
    Synthesizer& Engine() const { return GetParam().engine(); }
    const char* Name() const { return GetParam().voice; }
    VoiceParams Voice(int rate = DefaultRate, int volume = DefaultVolume) const {
        return {Name(), rate, volume};
    }
    Spoken Speak(const std::u16string& sapi, const VoiceParams& voice) const {
        return pathwend::Speak(Engine(), sapi, voice);
    }
    Spoken Speak(const std::u16string& sapi) const { return Speak(sapi, Voice()); }
    int Rate() const { return Engine().SampleRate(Name()); }
};

TEST_P(SynthesizerVoice, IsOfferedAndSpeaksAtItsRate) {
    const std::vector<std::string> voices = Engine().Voices();
    EXPECT_NE(std::find(voices.begin(), voices.end(), Name()), voices.end());
    EXPECT_EQ(Engine().VoiceProblem(Name()), "");
    EXPECT_EQ(Rate(), GetParam().rate);
    // At that rate its voice is in a speaking voice's range: a wrong rate would move it an octave.
    const double f0 = signal::MedianF0(Speak(Paragraph).samples, Rate());
    EXPECT_GT(f0, 75);
    EXPECT_LT(f0, 260);
}

TEST_P(SynthesizerVoice, TellsWordsInOrderWithTheirPlacesInTheText) {
    const Spoken s = Speak(Paragraph);
    const std::vector<std::u16string> expected = {
        u"Ann",     u"said",  u"the",    u"record", u"was", u"old",     u"and", u"Bo",   u"&amp;", u"I",
        u"laughed", u"Every", u"record", u"is",     u"a",   u"present", u"in",  u"many", u"old",   u"songs",
        u"said",    u"the",   u"ferry",  u"man",    u"in",  u"a",       u"low", u"voice"};
    EXPECT_EQ(s.texts, expected);
    for (size_t i = 1; i < s.words.size(); ++i) {
        EXPECT_GT(s.words[i].begin, s.words[i - 1].begin) << i;
        EXPECT_GT(s.words[i].sample, s.words[i - 1].sample) << i;
    }
    ASSERT_FALSE(s.words.empty());
    EXPECT_LT(s.words.back().sample, int64_t(s.samples.size()));
}

// Nothing else in Flite's audio is exact silence: the longest run of zeros is the silence, to
// the sample.
TEST_P(SynthesizerVoice, TheSilenceIsExactlyItsLength) {
    const Spoken s = Speak(Paragraph);
    std::u16string longerText = Paragraph;
    longerText.replace(longerText.find(u"600"), 3, u"1500");
    const Spoken longer = Speak(longerText);
    const int64_t run = signal::LongestSilence(s.samples, 0, int64_t(s.samples.size()));
    EXPECT_GE(run, Rate() * 600 / 1000);
    EXPECT_LE(run, Rate() * 605 / 1000); // and the zeros the vocoder starts or ends with
    EXPECT_EQ(signal::LongestSilence(longer.samples, 0, int64_t(longer.samples.size())) - run,
              Rate() * 900 / 1000);
    EXPECT_EQ(longer.samples.size() - s.samples.size(), size_t(Rate() * 900 / 1000));
}

// Each element against the same paragraph without it, measured on the words it holds.
TEST_P(SynthesizerVoice, ProsodyElementsChangeTheirWords) {
    const Spoken marked = Speak(Paragraph);
    const int rate = Rate();
    const auto f0 = [rate](std::span<const int16_t> s) { return signal::MedianF0(s, rate); };
    const struct {
        const char16_t* open;
        const char16_t* close;
        const char16_t* first;
        size_t words;
        std::function<double(std::span<const int16_t>)> measure;
        double atLeast, atMost;
    } cases[] = {
        {u"<emph>", u"</emph>", u"record", 1, Length, 1.15, 1.4},
        {u"<emph>", u"</emph>", u"record", 1, f0, 1.08, 1.3},
        {u"<rate speed=\"5\">", u"</rate>", u"said", 4, Length, 0.5, 0.7}, // 3^-0.5
        {u"<pitch middle=\"10\">", u"</pitch>", u"in", 4, f0, 1.3, 1.55},  // 2^0.5
        {u"<volume level=\"40\">", u"</volume>", u"low", 1, signal::Rms, 0.38, 0.42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.open));
        const Spoken plain = Speak(Without(Paragraph, c.open, c.close));
        const int nth = std::u16string_view(c.first) == u"said" ? 1 : 0; // the second "said"
        const double ratio = c.measure(WordsSpan(marked, c.first, c.words, nth)) /
                             c.measure(WordsSpan(plain, c.first, c.words, nth));
        EXPECT_GE(ratio, c.atLeast);
        EXPECT_LE(ratio, c.atMost);
    }
}

TEST_P(SynthesizerVoice, ListenersRateAndVolumeApply) {
    const std::u16string sentence = u"The ferry left the landing at noon, and nobody saw it go.";
    const Spoken normal = Speak(sentence);
    const Spoken fast = Speak(sentence, Voice(350));
    const Spoken slow = Speak(sentence, Voice(100));
    const Spoken quiet = Speak(sentence, Voice(DefaultRate, 50));
    EXPECT_NEAR(double(fast.samples.size()) / double(normal.samples.size()), 0.5, 0.05);
    EXPECT_NEAR(double(slow.samples.size()) / double(normal.samples.size()), 1.75, 0.1);
    EXPECT_NEAR(signal::Rms(quiet.samples) / signal::Rms(normal.samples), 0.5, 0.01);
    EXPECT_EQ(signal::Rms(Speak(sentence, Voice(DefaultRate, 0)).samples), 0);
}

TEST_P(SynthesizerVoice, PartOfSpeechChangesTheWord) {
    for (const char16_t* word : {u"present", u"record", u"object"}) {
        const auto as = [&](const char16_t* part) {
            return Speak(u"They said <partofsp part=\"" + std::u16string(part) + u"\">" + word +
                         u"</partofsp> again.")
                .samples;
        };
        EXPECT_NE(as(u"noun"), as(u"verb")) << Narrow(word);
    }
}

// A word starts where its sound starts after a pause: the first word, the word after the
// silence and the word after the comma's pause.
TEST_P(SynthesizerVoice, WordsStartAtTheirSoundsOnsets) {
    const Spoken s = Speak(Paragraph);
    const double threshold = signal::Rms(s.samples) * 0.1;
    const int64_t tolerance = Rate() / 20;
    for (const char16_t* word : {u"Ann", u"and", u"Every"}) {
        SCOPED_TRACE(Narrow(word));
        const auto at = std::find(s.texts.begin(), s.texts.end(), word);
        ASSERT_NE(at, s.texts.end());
        const int64_t sample = s.words[size_t(at - s.texts.begin())].sample;
        const int64_t from = std::max<int64_t>(0, sample - Rate() / 10);
        ASSERT_LT(
            signal::Rms(std::span<const int16_t>(s.samples).subspan(size_t(from), size_t(sample - from))),
            threshold); // a pause before it
        EXPECT_NEAR(double(signal::Onset(s.samples, Rate(), from, threshold)), double(sample),
                    double(tolerance));
    }
}

TEST_P(SynthesizerVoice, SameTextSameSamplesFromAnyThread) {
    const Spoken first = Speak(Paragraph);
    Spoken second, third;
    std::thread a([&] { second = Speak(Paragraph); });
    std::thread b([&] {
        third = Speak(u"Something else first.", Voice(200));
        third = Speak(Paragraph);
    });
    a.join();
    b.join();
    EXPECT_EQ(first.samples, second.samples);
    EXPECT_EQ(first.samples, third.samples);
    EXPECT_EQ(first.texts, second.texts);
}

// Samples come as they are made: words are told between them, each before the samples that hold
// its start; a sink that says stop ends the text, and the next one starts clean.
TEST_P(SynthesizerVoice, StreamsAndStopsWhenAsked) {
    std::vector<int64_t> heldBeforeWord; // samples handed over before each word was told
    int64_t held = 0;
    size_t calls = 0;
    const WordSink words = [&](const SpokenWord& w) {
        heldBeforeWord.push_back(held);
        EXPECT_LE(held, w.sample);
    };
    Engine().Synthesize(
        Paragraph, Voice(),
        [&](std::span<const int16_t> s) {
            held += int64_t(s.size());
            ++calls;
            return true;
        },
        &words);
    ASSERT_FALSE(heldBeforeWord.empty());
    EXPECT_LT(heldBeforeWord.front(), held / 10);
    EXPECT_GT(heldBeforeWord.back(), held / 2);
    EXPECT_GT(calls, 20u);

    const Spoken whole = Speak(Paragraph);
    calls = 0;
    Engine().Synthesize(Paragraph, Voice(), [&](std::span<const int16_t>) { return ++calls < 3; });
    EXPECT_EQ(calls, 3u);
    EXPECT_EQ(Speak(Paragraph).samples, whole.samples);
}

TEST_P(SynthesizerVoice, AnErrorInTheSinkIsRethrown) {
    EXPECT_THROW(
        Engine().Synthesize(Paragraph, Voice(),
                            [](std::span<const int16_t>) -> bool { throw std::logic_error("sink"); }),
        std::logic_error);
    EXPECT_FALSE(Speak(u"Again.").samples.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Flite, SynthesizerVoice,
    testing::Values(EngineVoice{FliteSynthesizer, "slt", 16000}, EngineVoice{FliteSynthesizer, "rms", 16000},
                    EngineVoice{FliteSynthesizer, "awb", 16000}, EngineVoice{FliteSynthesizer, "kal", 16000}),
    [](const testing::TestParamInfo<EngineVoice>& info) { return std::string(info.param.voice); });

TEST(FliteSynth, OffersItsVoicesMostNaturalFirst) {
    EXPECT_EQ(FliteSynthesizer().EngineName(), "Flite");
    EXPECT_EQ(FliteSynthesizer().Voices(), (std::vector<std::string>{"slt", "rms", "awb", "kal"}));
}

// The voices are part of the library: a name Flite has no voice of is what can be missing.
TEST(FliteSynth, AVoiceItLacksIsNamedWithThePackage) {
    const std::string problem = FliteSynthesizer().VoiceProblem("kal8");
    EXPECT_EQ(problem,
              "Flite has no voice called kal8; it speaks with slt, rms, awb and kal (package libflite1).");
    EXPECT_EQ(FliteSynthesizer().SampleRate("kal8"), 0);
    try {
        FliteSynthesizer().Synthesize(Paragraph, {"kal8"}, [](std::span<const int16_t>) { return true; });
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), problem);
    }
}

TEST(FliteSynth, PartOfSpeechChoosesTheLexiconsEntry) {
    const struct {
        const char16_t* word;
        const char* noun;
        const char* verb;
    } cases[] = {
        {u"present", "p r eh z ax n t", "p r iy z eh n t"},
        {u"record", "r eh k er d", "r ax k ao r d"},
        {u"live", "l ay v", "l ih v"},
        {u"object", "aa b jh eh k t", "ax b jh eh k t"},
        {u"use", "y uw s", "y uw z"},
    };
    const auto phones = [](const char16_t* part, const char16_t* word) {
        return FliteSpokenPhones(u"<partofsp part=\"" + std::u16string(part) + u"\">" + word +
                                 u"</partofsp>");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.word));
        EXPECT_EQ(phones(u"noun", c.word), std::string("pau ") + c.noun + " pau");
        EXPECT_EQ(phones(u"verb", c.word), std::string("pau ") + c.verb + " pau");
    }
}

} // namespace
} // namespace pathwend
