// The ALSA output on alsa-lib's "null" device (no sound card needed), and the choice between the
// sound server and ALSA when no PulseAudio server answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "speech/AudioOutput.h"

namespace pathwend {
namespace {

constexpr int Rate = 22050;

const std::vector<int16_t> OneSecond = [] {
    std::vector<int16_t> samples(Rate);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>((i % 50) * 400 - 10000); // a 441 Hz buzz
    return samples;
}();

std::string ErrorOf(const std::function<void()>& open) {
    try {
        open();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(AlsaOutput, PlaysSentenceAfterSentenceAfterDrainingAndAfterDiscarding) {
    auto out = OpenAlsaAudioOutput(Rate, "null");
    WriteAll(*out, OneSecond, {});
    out->Drain({});
    WriteAll(*out, OneSecond, {}); // a drained stream is stopped until made ready again
    out->Discard();
    WriteAll(*out, OneSecond, {});
    out->Drain({});
    EXPECT_EQ(out->Queued().count(), 0);
}

TEST(AlsaOutput, AMissingDeviceIsAnErrorNamingALSAAndAlsaLibStaysQuiet) {
    for (const char* device : {"hw:99,0", "nosuchdevice"}) {
        testing::internal::CaptureStderr();
        const std::string error = ErrorOf([&] { OpenAlsaAudioOutput(Rate, device); });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << device;
        EXPECT_EQ(error.rfind("No sound output for speech: ALSA: ", 0), 0u) << device << ": " << error;
    }
}

// No sound server, and ALSA configured by a file of our own instead of the machine's.
class NoSoundServer : public testing::Test {
  protected:
    void SetUp() override {
        setenv("PULSE_SERVER", "unix:/nonexistent/pathwend-test/native", 1);
        char name[] = "/tmp/pathwend-asound-XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        config_ = name;
        setenv("ALSA_CONFIG_PATH", config_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("ALSA_CONFIG_PATH");
        unsetenv("PULSE_SERVER");
        if (!config_.empty()) std::remove(config_.c_str());
    }
    void AlsaConfig(const std::string& text) {
        FILE* f = std::fopen(config_.c_str(), "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    std::string config_;
};

TEST_F(NoSoundServer, SpeechGoesToALSAsDefaultDevice) {
    AlsaConfig("pcm.!default { type null }\n");
    auto out = OpenSystemAudioOutput(Rate);
    WriteAll(*out, OneSecond, {});
    out->Drain({});
}

TEST_F(NoSoundServer, NoALSADeviceEitherIsOneErrorNamingBothCauses) {
    AlsaConfig(""); // no "default" device
    const std::string error = ErrorOf([] { OpenSystemAudioOutput(Rate); });
    EXPECT_EQ(error.rfind("No sound output for speech: PulseAudio: ", 0), 0u) << error;
    const size_t alsa = error.find("; ALSA: ");
    ASSERT_NE(alsa, std::string::npos) << error;
    EXPECT_GT(error.size(), alsa + 8) << error; // a cause follows
    EXPECT_EQ(error.find("No sound output", 1), std::string::npos) << error;
}

} // namespace
} // namespace pathwend
