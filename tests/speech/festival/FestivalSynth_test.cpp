// Festival's HTS voice through the engine interface: one paragraph holding every markup element,
// measured in the samples and the word events it gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "speech/festival/FestivalSynth.h"
#include "tests/speech/SignalMeasures.h"

namespace pathwend {
namespace {

const std::u16string Paragraph =
    u"<voice required=\"Name=Microsoft Sam\">The <emph>old</emph> ferry left at 12,<silence msec=\"500\"/> "
    u"and the "
    u"<partofsp part=\"noun\">present</partofsp> was there; <rate speed=\"-5\">slowly it went,</rate> "
    u"<pitch middle=\"10\">higher it rose,</pitch> <volume level=\"50\">softly it ended,</volume> then all "
    u"stopped.</voice>";

struct Spoken {
    std::vector<int16_t> samples;
    std::vector<SpokenWord> words;
    std::vector<std::u16string> texts; // each word's range of the SAPI text
};

Spoken Speak(const std::u16string& sapi, const VoiceParams& voice = {}) {
    Spoken spoken;
    const WordSink words = [&](const SpokenWord& w) {
        spoken.words.push_back(w);
        spoken.texts.push_back(sapi.substr(w.begin, w.end - w.begin));
    };
    FestivalSynthesizer().Synthesize(
        sapi, voice,
        [&](std::span<const int16_t> s) {
            spoken.samples.insert(spoken.samples.end(), s.begin(), s.end());
            return true;
        },
        &words);
    return spoken;
}

int Rate() {
    return FestivalSynthesizer().SampleRate("cmu_us_slt_arctic_hts");
}

// The samples from the start of a word to the start of a later one.
std::span<const int16_t> Between(const Spoken& s, const std::u16string& from, const std::u16string& to) {
    const auto at = [&](const std::u16string& word) {
        const auto it = std::find(s.texts.begin(), s.texts.end(), word);
        return it == s.texts.end() ? int64_t(-1) : s.words[size_t(it - s.texts.begin())].sample;
    };
    const int64_t begin = at(from), end = at(to);
    if (begin < 0 || end <= begin) {
        ADD_FAILURE() << "no such words in order";
        return {};
    }
    return std::span<const int16_t>(s.samples).subspan(size_t(begin), size_t(end - begin));
}

std::u16string Without(std::u16string text, const std::u16string& open, const std::u16string& close) {
    for (const auto& tag : {open, close})
        text.erase(text.find(tag), tag.size());
    return text;
}

TEST(FestivalSynth, TheHtsVoiceIsInstalledAndSpeaksAt32kHz) {
    const std::vector<std::string> voices = FestivalSynthesizer().Voices();
    ASSERT_FALSE(voices.empty());
    EXPECT_EQ(voices.front(), "cmu_us_slt_arctic_hts");
    EXPECT_EQ(FestivalSynthesizer().VoiceProblem("cmu_us_slt_arctic_hts"), "");
    EXPECT_EQ(Rate(), 32000);
    EXPECT_EQ(FestivalSynthesizer().EngineName(), "Festival");
}

TEST(FestivalSynth, WordsInOrderWithTheirPlacesInTheText) {
    const Spoken s = Speak(Paragraph);
    const std::vector<std::u16string> expected = {u"The", u"old",   u"ferry",   u"left", u"at",     u"12",
                                                  u"and", u"the",   u"present", u"was",  u"there",  u"slowly",
                                                  u"it",  u"went",  u"higher",  u"it",   u"rose",   u"softly",
                                                  u"it",  u"ended", u"then",    u"all",  u"stopped"};
    EXPECT_EQ(s.texts, expected);
    for (size_t i = 1; i < s.words.size(); ++i) {
        EXPECT_GT(s.words[i].begin, s.words[i - 1].begin);
        EXPECT_GT(s.words[i].sample, s.words[i - 1].sample) << i;
    }
    ASSERT_FALSE(s.words.empty());
    EXPECT_LT(s.words.back().sample, int64_t(s.samples.size()));
}

// Festival reads the text as a string of its Lisp: quotes and backslashes in the text stay text.
TEST(FestivalSynth, QuotesAndBackslashesAreText) {
    const Spoken s = Speak(u"He said &quot;no (never)&quot; \\ twice.\\\"");
    const std::vector<std::u16string> expected = {u"He", u"said", u"no", u"never", u"\\", u"twice.\\"};
    EXPECT_EQ(s.texts, expected);
}

TEST(FestivalSynth, TheSilenceIsExactlyItsLength) {
    const Spoken s = Speak(Paragraph);
    const Spoken without = Speak(Without(Paragraph, u"<silence msec=\"500\"/>", u""));
    const int64_t half = Rate() / 2;
    const int64_t run = signal::LongestSilence(s.samples, 0, int64_t(s.samples.size()));
    EXPECT_GE(run, half);
    EXPECT_LE(run, half + Rate() / 100);
    EXPECT_LT(signal::LongestSilence(without.samples, 0, int64_t(without.samples.size())), Rate() / 10);
}

// Each element against the same paragraph without it, measured from its first word to the next
// element's.
TEST(FestivalSynth, ProsodyElementsChangeTheirWords) {
    const Spoken marked = Speak(Paragraph);
    const auto length = [](std::span<const int16_t> s) { return double(s.size()); };
    const struct {
        const char16_t* open;
        const char16_t* close;
        const char16_t* from;
        const char16_t* to;
        std::function<double(std::span<const int16_t>)> measure;
        double atLeast, atMost;
        // Compared with the paragraph where the element opens so instead of not at all: a
        // stretch made alone does not sound exactly as it does within its sentence.
        const char16_t* instead = nullptr;
    } cases[] = {
        {u"<emph>", u"</emph>", u"old", u"ferry", length, 1.15, 2},
        {u"<rate speed=\"-5\">", u"</rate>", u"slowly", u"higher", length, 1.4, 2},
        {u"<pitch middle=\"10\">", u"</pitch>", u"higher", u"softly",
         [](std::span<const int16_t> s) { return signal::MedianF0(s, Rate()); }, 1.3, 1.55},
        {u"<volume level=\"50\">", u"</volume>", u"softly", u"then", signal::Rms, 1.98, 2.02,
         u"<volume level=\"25\">"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from, c.from + std::char_traits<char16_t>::length(c.from)));
        std::u16string other = Paragraph;
        if (c.instead)
            other.replace(other.find(c.open), std::char_traits<char16_t>::length(c.open), c.instead);
        const Spoken plain = Speak(c.instead ? other : Without(Paragraph, c.open, c.close));
        const double ratio =
            c.measure(Between(marked, c.from, c.to)) / c.measure(Between(plain, c.from, c.to));
        EXPECT_GE(ratio, c.atLeast);
        EXPECT_LE(ratio, c.atMost);
    }
}

TEST(FestivalSynth, ListenersRateAndVolumeApply) {
    const Spoken normal = Speak(Paragraph);
    const Spoken fast = Speak(Paragraph, {"", 350});
    const Spoken quiet = Speak(Paragraph, {"", DefaultRate, 50});
    EXPECT_LT(double(fast.samples.size()), normal.samples.size() * 0.65);
    EXPECT_NEAR(signal::Rms(quiet.samples) / signal::Rms(normal.samples), 0.5, 0.01);
    EXPECT_EQ(signal::Rms(Speak(Paragraph, {"", DefaultRate, 0}).samples), 0);
}

TEST(FestivalSynth, PartOfSpeechChoosesTheLexiconsEntry) {
    const struct {
        const char16_t* word;
        const char* noun;
        const char* verb;
    } cases[] = {
        {u"present", "p r eh z ax n t", "p r iy z eh n t"},
        {u"record", "r eh k er d", "r ax k ao r d"},
        {u"object", "aa b jh eh k t", "ax b jh eh k t"},
    };
    for (const auto& c : cases) {
        const std::u16string word(c.word);
        SCOPED_TRACE(std::string(word.begin(), word.end()));
        const auto as = [&](const char16_t* part) {
            return FestivalPhones(u"They said <partofsp part=\"" + std::u16string(part) + u"\">" + word +
                                  u"</partofsp> again.");
        };
        EXPECT_NE(as(u"noun").find(std::string(" ") + c.noun + " "), std::string::npos) << as(u"noun");
        EXPECT_NE(as(u"verb").find(std::string(" ") + c.verb + " "), std::string::npos) << as(u"verb");
    }
    // Phones of two sentences, the pauses Festival puts around them.
    EXPECT_EQ(FestivalPhones(u"Yes. No."), "pau y eh s pau | pau n ow pau");
}

// A word starts where its sound starts after a pause: the first word, and the word after the
// silence.
TEST(FestivalSynth, WordsStartAtTheirSoundsOnsets) {
    const Spoken s = Speak(Paragraph);
    const double threshold = signal::Rms(s.samples) * 0.1;
    const int64_t tolerance = Rate() / 20;
    ASSERT_GE(s.words.size(), 7u);
    EXPECT_NEAR(double(signal::Onset(s.samples, Rate(), 0, threshold)), double(s.words[0].sample), tolerance);
    const int64_t silenceEnd = s.words[6].sample - Rate() / 10; // inside the silence before "and"
    ASSERT_EQ(s.texts[6], u"and");
    EXPECT_EQ(signal::LongestSilence(s.samples, silenceEnd, s.words[6].sample), Rate() / 10);
    EXPECT_NEAR(double(signal::Onset(s.samples, Rate(), silenceEnd, threshold)), double(s.words[6].sample),
                tolerance);
}

TEST(FestivalSynth, SameTextSameSamplesFromAnyThread) {
    const Spoken first = Speak(Paragraph);
    Spoken second, third;
    std::thread a([&] { second = Speak(Paragraph); });
    std::thread b([&] { third = Speak(Paragraph); });
    a.join();
    b.join();
    EXPECT_EQ(first.samples, second.samples);
    EXPECT_EQ(first.samples, third.samples);
    EXPECT_EQ(first.texts, second.texts);
}

// The first samples come once the first phrase is made, not the whole sentence: its words are
// told before them, the rest after. A sink that says stop ends the text, and the next one starts
// clean.
TEST(FestivalSynth, StreamsByPhraseAndStopsWhenAsked) {
    StartFestival("");
    const std::u16string sentence =
        u"The road wound down from the hills toward the river, and the evening light lay gold upon the water "
        u"while the old ferryman sat on his bench by the landing and watched the boats come slowly in.";
    for (const std::u16string& text : {sentence, Paragraph}) {
        const Spoken whole = Speak(text);
        size_t wordsBeforeFirstSamples = 0, calls = 0;
        const WordSink words = [&](const SpokenWord&) { wordsBeforeFirstSamples += calls == 0; };
        FestivalSynthesizer().Synthesize(
            text, {},
            [&](std::span<const int16_t>) {
                ++calls;
                return false;
            },
            &words);
        EXPECT_EQ(calls, 1u);
        EXPECT_GT(wordsBeforeFirstSamples, 0u);
        EXPECT_LT(wordsBeforeFirstSamples, whole.words.size() / 2);
        EXPECT_EQ(Speak(text).samples, whole.samples);
    }
}

// A sentence is made in one piece, though it has two phrases, as Festival's own programs make
// it: the voice's parameters are smoothed over the whole, and it is understood better so. Only
// a long one has its first phrase made alone. Each piece comes to the sink in blocks of one
// size but its last, which is shorter.
TEST(FestivalSynth, ASentenceIsMadeInOnePieceALongOneInTwo) {
    const struct {
        std::u16string text;
        size_t pieces;
    } cases[] = {
        {u"So you see, she has come to Pathwend to learn her trade.", 1},
        {u"He said that Fort Ysselby was a fine site, with a fine future, and that he wished it well.", 1},
        {u"The road wound down from the hills toward the river, and the evening light lay gold upon the "
         u"water while the old ferryman sat on his bench by the landing and watched the boats come slowly "
         u"in.",
         2},
    };
    for (const auto& c : cases) {
        std::vector<size_t> blocks;
        FestivalSynthesizer().Synthesize(c.text, {}, [&](std::span<const int16_t> s) {
            blocks.push_back(s.size());
            return true;
        });
        ASSERT_FALSE(blocks.empty());
        EXPECT_EQ(
            size_t(std::count_if(blocks.begin(), blocks.end(), [&](size_t n) { return n != blocks[0]; })),
            c.pieces);
    }
}

TEST(FestivalSynth, AnErrorInTheSinkIsRethrown) {
    EXPECT_THROW(FestivalSynthesizer().Synthesize(
                     Paragraph, {}, [](std::span<const int16_t>) -> bool { throw std::logic_error("sink"); }),
                 std::logic_error);
    EXPECT_FALSE(Speak(u"Again.").samples.empty());
}

// A machine without one of the packages: the voice is not offered and asking for it names the
// package.
TEST(FestivalSynth, AMissingPackageIsNamed) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(testing::TempDir()) / "festival-places";
    const auto tree = [&](const std::vector<std::string>& files) {
        fs::remove_all(root);
        for (const std::string& file : files) {
            fs::create_directories((root / file).parent_path());
            std::ofstream(root / file) << "x";
        }
        return FestivalPlaces{(root / "lib").string(), (root / "lib/voices").string()};
    };
    const std::vector<std::string> all = {
        "lib/init.scm",
        "lib/hts.scm",
        "lib/dicts/cmu/cmudict-0.4.out",
        "lib/dicts/wsj.wp39.poslexR",
        "lib/voices/us/cmu_us_slt_arctic_hts/festvox/cmu_us_slt_arctic_hts.scm",
        "lib/voices/us/cmu_us_slt_arctic_hts/hts/cmu_us_slt_arctic_hts.htsvoice"};
    const struct {
        size_t missing;
        const char* package;
    } cases[] = {{0, "festival"}, {2, "festlex-cmu"}, {3, "festlex-poslex"}, {5, "festvox-us-slt-hts"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package);
        std::vector<std::string> files = all;
        files.erase(files.begin() + long(c.missing));
        const std::unique_ptr<Synthesizer> synth = NewFestivalSynthesizer(tree(files));
        const std::string problem =
            "The voice cmu_us_slt_arctic_hts needs the package " + std::string(c.package) + ".";
        EXPECT_TRUE(synth->Voices().empty());
        EXPECT_EQ(synth->VoiceProblem("cmu_us_slt_arctic_hts"), problem);
        EXPECT_EQ(synth->SampleRate("cmu_us_slt_arctic_hts"), 0);
        try {
            synth->Synthesize(u"Hello.", {"cmu_us_slt_arctic_hts"},
                              [](std::span<const int16_t>) { return true; });
            ADD_FAILURE() << "spoke without the package";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), problem);
        }
    }
    EXPECT_EQ(NewFestivalSynthesizer(tree(all))->Voices(), std::vector<std::string>{"cmu_us_slt_arctic_hts"});
    fs::remove_all(root);
}

} // namespace
} // namespace pathwend
