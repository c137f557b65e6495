// What Festival's HTS voice does beyond what every engine does (tests/speech/Synthesizer_test.cpp):
// its text read as Lisp, its lexicon's entries, a sentence made by phrases, its packages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "speech/festival/FestivalSynth.h"
#include "tests/speech/SignalMeasures.h"
#include "tests/speech/Spoken.h"

namespace pathwend {
namespace {

// Speaks one marked-up paragraph through the Festival synthesizer and measures samples and word
// events together. Speak collects both, Between cuts out the audio from one word to another, and
// Without removes one element, so that a test can compare the paragraph with a copy differing in
// that element alone. Other tests cover phones, threads, early stops, sink errors and absent
// packages. The paragraph's wording matters: tests look words up by their text and, in one case,
// by index.
const std::u16string Paragraph =
    u"<voice required=\"Name=Microsoft Sam\">The <emph>old</emph> ferry left at 12,<silence msec=\"500\"/> "
    u"and the "
    u"<partofsp part=\"noun\">present</partofsp> was there; <rate speed=\"-5\">slowly it went,</rate> "
    u"<pitch middle=\"10\">higher it rose,</pitch> <volume level=\"50\">softly it ended,</volume> then all "
    u"stopped.</voice>";

using testing_speech::Spoken;

Spoken Speak(const std::u16string& sapi, const VoiceParams& voice = {}) {
    return testing_speech::Speak(FestivalSynthesizer(), sapi, voice);
}

int Rate() {
    return FestivalSynthesizer().SampleRate("cmu_us_slt_arctic_hts");
}

TEST(FestivalSynth, TheHtsVoiceIsInstalledAndSpeaksAt32kHz) {
    const std::vector<SynthesizerVoice> voices = FestivalSynthesizer().Voices(true);
    ASSERT_FALSE(voices.empty());
    EXPECT_EQ(voices.front().name, "cmu_us_slt_arctic_hts");
    EXPECT_EQ(FestivalSynthesizer().VoiceProblem("cmu_us_slt_arctic_hts"), "");
    EXPECT_EQ(Rate(), 32000);
    EXPECT_EQ(FestivalSynthesizer().EngineName(), "Festival");
}

// Festival reads the text as a string of its Lisp: quotes and backslashes in the text stay text.
TEST(FestivalSynth, QuotesAndBackslashesAreText) {
    const Spoken s = Speak(u"He said &quot;no (never)&quot; \\ twice.\\\"");
    // A backslash alone counts as a word, and the one after "twice." stays attached to it, while
    // quotes and brackets fall away.
    const std::vector<std::u16string> expected = {u"He", u"said", u"no", u"never", u"\\", u"twice.\\"};
    EXPECT_EQ(s.texts, expected);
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
            // Noun and verb get the same sentence around them, so a difference in phones can come
            // only from the part attribute.
            return FestivalPhones(u"They said <partofsp part=\"" + std::u16string(part) + u"\">" + word +
                                  u"</partofsp> again.");
        };
        // The spaces keep the match on whole phones; otherwise a phone merely ending or beginning
        // with the same letters could match.
        EXPECT_NE(as(u"noun").find(std::string(" ") + c.noun + " "), std::string::npos) << as(u"noun");
        EXPECT_NE(as(u"verb").find(std::string(" ") + c.verb + " "), std::string::npos) << as(u"verb");
    }
    // Phones of two sentences, the pauses Festival puts around them.
    EXPECT_EQ(FestivalPhones(u"Yes. No."), "pau y eh s pau | pau n ow pau");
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
        // Adds 1 only while the sample sink has not been called yet, so it counts the words told
        // ahead of the first audio.
        const WordSink words = [&](const SpokenWord&) { wordsBeforeFirstSamples += calls == 0; };
        FestivalSynthesizer().Synthesize(
            text, {},
            [&](std::span<const int16_t>) {
                ++calls;
                // Refuses the very first piece, so calls must stay at 1.
                return false;
            },
            &words);
        EXPECT_EQ(calls, 1u);
        EXPECT_GT(wordsBeforeFirstSamples, 0u);
        // Fewer than half the words before the first audio shows that synthesis does not wait for
        // the complete text.
        EXPECT_LT(wordsBeforeFirstSamples, whole.words.size() / 2);
        // Speaking the text again after the early stop must match the uninterrupted run sample for
        // sample; leftovers of the stopped one would show here.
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

// A machine without one of the packages: the voice is not offered and asking for it names the
// package.
// The HTS voice gives an emphasised word a higher voice as well as a longer one, as Flite does
// (f0 x1.15), and leaves the words around it as they were.
TEST(FestivalSynth, EmphasisRaisesTheVoiceOfItsWord) {
    const std::u16string plain = u"We walked to the old mill and back again.";
    const std::u16string marked = u"We walked to the <emph>old</emph> mill and back again.";
    const Spoken a = Speak(plain);
    const Spoken b = Speak(marked);
    const int rate = Rate();
    const auto wordF0 = [&](const Spoken& s, size_t word) {
        const auto from = static_cast<size_t>(s.words.at(word).sample);
        const auto to = static_cast<size_t>(s.words.at(word + 1).sample);
        return signal::MedianF0(std::span<const int16_t>(s.samples).subspan(from, to - from), rate);
    };
    ASSERT_EQ(a.words.size(), b.words.size());
    EXPECT_NEAR(wordF0(b, 4) / wordF0(a, 4), 1.15, 0.06); // "old"
    EXPECT_NEAR(wordF0(b, 1) / wordF0(a, 1), 1.0, 0.03);  // "walked"
}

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
        const char* package; // what the message names: the voice's package first, which brings the rest
    } cases[] = {{0, "festvox-us-slt-hts (it brings festival and the rest of Festival)"},
                 {2, "festvox-us-slt-hts (it brings festlex-cmu and the rest of Festival)"},
                 {3, "festvox-us-slt-hts (it brings festlex-poslex and the rest of Festival)"},
                 {5, "festvox-us-slt-hts"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package);
        std::vector<std::string> files = all;
        files.erase(files.begin() + long(c.missing));
        const std::unique_ptr<Synthesizer> synth = NewFestivalSynthesizer(tree(files));
        const std::string problem =
            "The voice cmu_us_slt_arctic_hts needs the package " + std::string(c.package) + ".";
        EXPECT_TRUE(synth->Voices(false).empty());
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
    EXPECT_EQ(NewFestivalSynthesizer(tree(all))->Voices(false),
              (std::vector<SynthesizerVoice>{{"cmu_us_slt_arctic_hts", "English (America), female"}}));
    fs::remove_all(root);
}

} // namespace
} // namespace pathwend
