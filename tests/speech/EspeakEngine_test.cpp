// The engine's waiting, cancelling and failing, over a stand-in sound output; and the real
// PulseAudio output when there is no server to reach.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "speech/EspeakEngine.h"

namespace pathwend {
namespace {

// Records what reaches the speaker. Can fail its n-th write, or hold writes until released.
struct FakeSpeaker {
    std::mutex m;
    std::condition_variable changed;
    size_t samples = 0;
    int writes = 0, drains = 0, discards = 0, opened = 0;
    int failAtWrite = 0; // 0: never
    bool holdWrites = false;
};

class FakeOutput : public AudioOutput {
  public:
    explicit FakeOutput(FakeSpeaker& s) : s_(s) {}
    void Write(std::span<const int16_t> samples) override {
        std::unique_lock lock(s_.m);
        if (++s_.writes == s_.failAtWrite) throw std::runtime_error("Speech output failed: device unplugged");
        s_.samples += samples.size();
        s_.changed.notify_all();
        s_.changed.wait(lock, [&] { return !s_.holdWrites; });
    }
    void Drain() override {
        std::lock_guard lock(s_.m);
        ++s_.drains;
    }
    void Discard() override {
        std::lock_guard lock(s_.m);
        ++s_.discards;
    }

  private:
    FakeSpeaker& s_;
};

AudioOutputFactory Into(FakeSpeaker& speaker) {
    return [&speaker](int) -> std::unique_ptr<AudioOutput> {
        std::lock_guard lock(speaker.m);
        ++speaker.opened;
        return std::make_unique<FakeOutput>(speaker);
    };
}

const std::u16string Sentence = u"<VOICE REQUIRED=\"Name=Microsoft Sam\">The door was open.</VOICE>";

TEST(EspeakEngine, SpeakReturnsWhenTheSentenceHasDrainedAndLetsTheCallerWaitMeanwhile) {
    FakeSpeaker speaker;
    auto engine = NewEspeakEngine(Into(speaker));
    engine->Open();
    int waits = 0;
    engine->Speak(Sentence, [&] { ++waits; });
    engine->Speak(Sentence, [&] { ++waits; });
    EXPECT_GT(speaker.samples, 20000u); // two sentences of about a second at 22 kHz
    EXPECT_EQ(speaker.drains, 2);
    EXPECT_EQ(speaker.opened, 1); // one stream for every sentence
    EXPECT_GE(waits, 2);
}

TEST(EspeakEngine, ASentenceSpokenFromWithinTheWaitFollowsTheOneBeingSpoken) {
    // The window runs its handlers while it waits, and a handler may speak too.
    FakeSpeaker speaker;
    auto engine = NewEspeakEngine(Into(speaker));
    engine->Open();
    bool nested = false;
    engine->Speak(Sentence, [&] {
        if (!nested) {
            nested = true;
            engine->Speak(Sentence, {});
        }
    });
    EXPECT_EQ(speaker.drains, 2);
}

TEST(EspeakEngine, CancelCutsTheSentenceShort) {
    FakeSpeaker speaker;
    speaker.holdWrites = true;
    auto engine = NewEspeakEngine(Into(speaker));
    engine->Open();
    engine->Speak(Sentence, [&] {
        std::lock_guard lock(speaker.m);
        if (speaker.writes > 0 && speaker.holdWrites) {
            engine->Cancel();
            speaker.holdWrites = false;
            speaker.changed.notify_all();
        }
    });
    EXPECT_EQ(speaker.writes, 1);
    EXPECT_EQ(speaker.discards, 1);
    EXPECT_EQ(speaker.drains, 0);
}

TEST(EspeakEngine, OutputFailureIsThrownAndTheNextSentenceOpensAFreshStream) {
    FakeSpeaker speaker;
    speaker.failAtWrite = 2;
    auto engine = NewEspeakEngine(Into(speaker));
    engine->Open();
    try {
        engine->Speak(Sentence, {});
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Speech output failed: device unplugged");
    }
    engine->Speak(Sentence, {});
    EXPECT_EQ(speaker.opened, 2);
    EXPECT_EQ(speaker.drains, 1);
}

TEST(EspeakEngine, SpeakingAfterCloseIsAnError) {
    FakeSpeaker speaker;
    auto engine = NewEspeakEngine(Into(speaker));
    engine->Open();
    engine->Close();
    EXPECT_THROW(engine->Speak(Sentence, {}), std::runtime_error);
}

TEST(EspeakEngine, NoSoundServerIsReportedAtSpeakAndNothingHangs) {
    setenv("PULSE_SERVER", "unix:/nonexistent/pathwend-test/native", 1);
    setenv("ALSA_CONFIG_PATH", "/dev/null", 1); // no ALSA device either, whatever the machine has
    auto engine = NewEspeakEngine();
    engine->Open(); // espeak-ng itself is there; the window still opens
    try {
        engine->Speak(Sentence, {});
        FAIL() << "spoke without a sound server";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("No sound output for speech: PulseAudio: "), std::string::npos)
            << e.what();
    }
    EXPECT_THROW(engine->Speak(Sentence, {}), std::runtime_error); // tried again, same cause
    unsetenv("PULSE_SERVER");
    unsetenv("ALSA_CONFIG_PATH");
}

} // namespace
} // namespace pathwend
