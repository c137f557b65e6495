// A Piper voice as the rest of the program meets it: a voice that is not installed, a runtime
// that is missing and a model that is damaged each say what is wrong and what to do; the model is
// changed only in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stop_token>

#include "speech/VoiceFiles.h"
#include "speech/piper/OnnxGraph.h"
#include "speech/piper/PiperSynth.h"
#include "speech/piper/PiperVoices.h"
#include "tests/speech/TestVoiceFiles.h"

namespace pathwend {
namespace {

constexpr std::string_view TestVoice = "en_US-ljspeech-medium";

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

TEST(PiperVoice, AVoiceThatIsNotInstalledSaysHowToGetIt) {
    testing_speech::UseTestVoiceFiles();
    const VoiceCheck check = PiperSynthesizer().CheckVoice("en_GB-nonesuch-low");
    EXPECT_EQ(check.name, "");
    EXPECT_NE(check.problem.find("is not installed"), std::string::npos) << check.problem;
    EXPECT_NE(check.problem.find("--get-voice en_GB-nonesuch-low"), std::string::npos) << check.problem;
    EXPECT_THROW(PiperSynthesizer().Synthesize(u"Hello.", {"en_GB-nonesuch-low"}, [](auto) { return true; }),
                 std::runtime_error);
}

// Each test runs in a process of its own: the runtime is looked for once per process.
TEST(PiperVoice, WithoutTheRuntimeItsVoicesAreAbsentAndSayWhatToInstall) {
    SetVoiceFiles({PATHWEND_TEST_VOICES, "/nonexistent/libonnxruntime.so.1"});
    EXPECT_TRUE(PiperSynthesizer().Voices(false).empty());
    const VoiceCheck check = PiperSynthesizer().CheckVoice(TestVoice);
    EXPECT_EQ(check.name, "");
    EXPECT_NE(check.problem.find("ONNX Runtime"), std::string::npos) << check.problem;
    EXPECT_NE(check.problem.find("libonnxruntime1.21"), std::string::npos) << check.problem;
    try {
        PiperSynthesizer().Synthesize(u"Hello.", {std::string(TestVoice)}, [](auto) { return true; });
        ADD_FAILURE() << "spoke without a runtime";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), check.problem);
    }
}

TEST(PiperVoice, TheModelGainsItsLengthsAsAnOutputInMemoryOnly) {
    const std::string path = PiperModelPath(PATHWEND_TEST_VOICES, TestVoice);
    const std::string model = Bytes(path);
    ASSERT_FALSE(model.empty());
    const PreparedModel prepared = PrepareModel(model, 1);
    EXPECT_EQ(prepared.durationsOutput, "/Ceil_output_0");
    EXPECT_EQ(prepared.noiseNodes, 2);
    EXPECT_NE(prepared.bytes.find(DurationScalesInput), std::string::npos);
    EXPECT_EQ(Bytes(path), model);
    EXPECT_EQ(PrepareModel(model, 1).bytes, prepared.bytes); // the noise comes from the seed
    EXPECT_NE(PrepareModel(model, 2).bytes, prepared.bytes);
}

TEST(PiperVoice, ADamagedOrForeignModelIsRefused) {
    const std::string model = Bytes(PiperModelPath(PATHWEND_TEST_VOICES, TestVoice));
    ASSERT_GT(model.size(), 1000u);
    for (const std::string& bad :
         {model.substr(0, model.size() / 2), std::string("\x0a\xff\xff\xff\xff\x0f", 6),
          std::string("not a model"), std::string()})
        EXPECT_THROW(PrepareModel(bad, 1), ModelError);
}

TEST(PiperVoice, ADamagedModelFileIsRefusedWhenItWouldSpeak) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "piper-damaged";
    std::filesystem::create_directories(folder);
    const std::string name = "en_US-damaged-medium";
    std::filesystem::copy_file(PiperConfigPath(PATHWEND_TEST_VOICES, TestVoice),
                               PiperConfigPath(folder.string(), name),
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream(PiperModelPath(folder.string(), name), std::ios::binary) << "\x0a\x05short";
    SetVoiceFiles({folder.string(), PATHWEND_TEST_ONNXRUNTIME});
    try {
        PiperSynthesizer().Synthesize(u"Hello.", {name}, [](auto) { return true; });
        ADD_FAILURE() << "spoke with a damaged model";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("piper:" + name + " cannot be used"), std::string::npos)
            << e.what();
    }
}

// Stop pressed while the model says a long sentence: the run ends at once, with nothing said and no
// error, and the next text is said in full.
TEST(PiperVoice, AStopRequestedWhileTheModelRunsEndsItsSentence) {
    testing_speech::UseTestVoiceFiles();
    const std::u16string text = u"The carts went down the long road past the mill, the church and the inn, "
                                u"and on over the bridge to the market at the far end of the town.";
    const auto voiced = [](std::span<const int16_t> samples) {
        return std::count_if(samples.begin(), samples.end(), [](int16_t s) { return std::abs(s) > 300; });
    };
    std::stop_source stop;
    const SynthesisStop stopping(stop.get_token());
    int64_t said = 0;
    // The lead of quiet comes before the model runs; the stop arrives then.
    PiperSynthesizer().Synthesize(text, {std::string(TestVoice)}, [&](std::span<const int16_t> samples) {
        said += voiced(samples);
        stop.request_stop();
        return true;
    });
    EXPECT_EQ(said, 0);
    const SynthesisStop fresh(std::stop_token{});
    PiperSynthesizer().Synthesize(text, {std::string(TestVoice)}, [&](std::span<const int16_t> samples) {
        said += voiced(samples);
        return true;
    });
    EXPECT_GT(said, 10000);
}

} // namespace
} // namespace pathwend
