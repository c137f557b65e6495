// The voice component playing for real, into a private PulseAudio server's null sink whose
// monitor is recorded: a sentence is heard to its end before Speak returns, and Cancel cuts it.
// Skipped where pulseaudio is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "speech/AudioOutput.h"
#include "speech/SpeechLib_TLB.h"
#include "tests/e2e/SinkMonitor.h"

namespace pathwend {
namespace {

const std::string Script = PATHWEND_SOURCE_DIR "/tests/e2e/pulse-null-sink.sh";

std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}

// Value of NAME=value in the script's "export A=1 B=2" line.
std::string Field(const std::string& line, const std::string& name) {
    size_t at = line.find(name + "=");
    if (at == std::string::npos) return {};
    at += name.size() + 1;
    return line.substr(at, line.find_first_of(" \n", at) - at);
}

class PulsePlayback : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (system("command -v pulseaudio >/dev/null && command -v parec >/dev/null") != 0) return;
        std::string line = Shell(Script + " start");
        dir_ = Field(line, "PATHWEND_PULSE_DIR");
        if (!dir_.empty()) setenv("PULSE_SERVER", Field(line, "PULSE_SERVER").c_str(), 1);
    }
    static void TearDownTestSuite() {
        if (!dir_.empty()) Shell(Script + " stop " + dir_);
        unsetenv("PULSE_SERVER");
    }
    void SetUp() override {
        if (dir_.empty()) GTEST_SKIP() << "no private PulseAudio server (pulseaudio and parec needed)";
    }
    static std::string dir_;
};
std::string PulsePlayback::dir_;

const std::u16string Sentence =
    u"<VOICE REQUIRED=\"Name=Microsoft Sam\">The road wound down from the hills toward the river, and the "
    u"evening light lay gold upon the water.</VOICE>";

TEST_F(PulsePlayback, SpeakReturnsOnlyWhenTheSentenceHasBeenHeard) {
    e2e::SinkMonitor sink;
    TSpVoice voice;
    voice.Loaded();
    voice.Speak(Sentence, SVSFIsXML);
    const size_t atReturn = sink.Loud();
    sink.WaitForQuiet(std::chrono::seconds(1));
    const size_t all = sink.Loud();
    EXPECT_GT(all, 500u); // seconds of speech
    EXPECT_GE(atReturn, all * 95 / 100);
}

TEST_F(PulsePlayback, CancelCutsTheSentenceShort) {
    e2e::SinkMonitor sink;
    TSpVoice voice;
    voice.Loaded();
    voice.OnWaiting = [&] {
        if (sink.Loud() > 20) voice.Cancel();
    };
    voice.Speak(Sentence, SVSFIsXML);
    sink.WaitForQuiet(std::chrono::seconds(1));
    const size_t heard = sink.Loud();
    EXPECT_GT(heard, 20u);
    EXPECT_LT(heard, 150u); // the whole sentence is over 800 pieces
}

// The server restarted between two sentences (a desktop's sound server restarting): the next
// sentence finds the connection lost before any of it was taken, connects anew and is heard.
TEST_F(PulsePlayback, TheSentenceAfterTheServerRestartedIsHeard) {
    TSpVoice voice;
    voice.Loaded();
    voice.Speak(Sentence, SVSFIsXML);
    Shell(Script + " restart " + dir_);
    e2e::SinkMonitor sink;
    voice.Speak(Sentence, SVSFIsXML);
    EXPECT_GT(sink.Loud(), 500u);
}

// What was written and not yet heard: about the buffer while it is full, nothing once drained.
TEST_F(PulsePlayback, QueuedTellsHowMuchIsStillToBeHeard) {
    constexpr int Rate = 22050;
    auto output = OpenPulseAudioOutput(Rate);
    const std::vector<int16_t> second(Rate, 3000);
    WriteAll(*output, second, {});
    const std::chrono::microseconds full = output->Queued();
    EXPECT_GT(full, std::chrono::milliseconds(50));
    EXPECT_LT(full, std::chrono::milliseconds(600));
    output->Drain({});
    EXPECT_LT(output->Queued(), std::chrono::milliseconds(50));
}

} // namespace
} // namespace pathwend
