// What Flite does beyond what every engine does (tests/speech/Synthesizer_test.cpp): its voices,
// the package a voice it lacks needs, its lexicon's entries.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "speech/flite/FliteSynth.h"

namespace pathwend {
namespace {

std::string Narrow(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

TEST(FliteSynth, OffersItsVoicesMostNaturalFirst) {
    EXPECT_EQ(FliteSynthesizer().EngineName(), "Flite");
    std::vector<std::string> names;
    for (const SynthesizerVoice& voice : FliteSynthesizer().Voices(true))
        names.push_back(voice.name);
    EXPECT_EQ(names, (std::vector<std::string>{"slt", "rms", "awb", "kal"}));
}

// The voices are part of the library: a name Flite has no voice of is what can be missing.
TEST(FliteSynth, AVoiceItLacksIsNamedWithThePackage) {
    const std::string problem = FliteSynthesizer().VoiceProblem("kal8");
    EXPECT_EQ(problem,
              "Flite has no voice called kal8; it speaks with slt, rms, awb and kal (package libflite1).");
    EXPECT_EQ(FliteSynthesizer().SampleRate("kal8"), 0);
    try {
        FliteSynthesizer().Synthesize(u"Hello.", {"kal8"}, [](std::span<const int16_t>) { return true; });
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
