// The engine's waiting, cancelling, failing and giving up, over a stand-in sound output; and the
// real outputs when there is no server to reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "speech/VoicePlayer.h"

namespace pathwend {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Where a stand-in output holds its caller: until the test lets go, or, where the call has a stop
// token, until it is asked to stop (as the real outputs do).
enum class Step { None, Open, Write, Drain, Discard };

// Records what reaches the speaker. Can lose its connection or fail at the n-th write.
struct FakeSpeaker {
    std::mutex m;
    std::condition_variable_any changed;
    size_t samples = 0;
    int writes = 0, drains = 0, discards = 0, opened = 0;
    int loseAtWrite = 0, failAtWrite = 0; // 0: never
    std::vector<Step> holdAt;             // the steps that hold their caller
    Step holding = Step::None;            // where a caller is held now

    bool Holds(Step step) const { return std::find(holdAt.begin(), holdAt.end(), step) != holdAt.end(); }
    void Hold(Step step, std::stop_token stop) {
        std::unique_lock lock(m);
        if (!Holds(step)) return;
        holding = step;
        changed.notify_all();
        changed.wait(lock, stop, [&] { return !Holds(step); });
        holding = Step::None;
    }
    void Release() {
        std::lock_guard lock(m);
        holdAt.clear();
        changed.notify_all();
    }
};

class FakeOutput : public AudioOutput {
  public:
    explicit FakeOutput(FakeSpeaker& s) : s_(s) {}
    size_t WriteSome(std::span<const int16_t> samples) override {
        std::lock_guard lock(s_.m);
        if (s_.Holds(Step::Write)) return 0; // full: the caller waits for room
        if (++s_.writes == s_.loseAtWrite)
            throw AudioOutputLost("Speech output failed: Connection terminated");
        if (s_.writes == s_.failAtWrite) throw std::runtime_error("Speech output failed: device unplugged");
        s_.samples += samples.size();
        return samples.size();
    }
    void WaitForRoom(std::stop_token stop) override { s_.Hold(Step::Write, stop); }
    void Drain(std::stop_token stop) override {
        s_.Hold(Step::Drain, stop);
        std::lock_guard lock(s_.m);
        if (!stop.stop_requested()) ++s_.drains;
    }
    void Discard() override {
        s_.Hold(Step::Discard, {});
        std::lock_guard lock(s_.m);
        ++s_.discards;
    }
    std::chrono::microseconds Queued() override { return {}; }

  private:
    FakeSpeaker& s_;
};

AudioOutputFactory Into(FakeSpeaker& speaker) {
    return [&speaker](int, std::stop_token stop) -> std::unique_ptr<AudioOutput> {
        speaker.Hold(Step::Open, stop);
        if (stop.stop_requested()) throw std::runtime_error("No sound output for speech: stopped");
        std::lock_guard lock(speaker.m);
        ++speaker.opened;
        return std::make_unique<FakeOutput>(speaker);
    };
}

const std::u16string Sentence = u"<VOICE REQUIRED=\"Name=Microsoft Sam\">The door was open.</VOICE>";

std::string ErrorOf(SpeechEngine& engine, const std::function<void()>& whileWaiting = {}) {
    try {
        engine.Speak(Sentence, whileWaiting);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(VoicePlayer, SpeakReturnsWhenTheSentenceHasDrainedAndLetsTheCallerWaitMeanwhile) {
    FakeSpeaker speaker;
    auto engine = NewVoicePlayer(Into(speaker));
    engine->Open();
    int waits = 0;
    engine->Speak(Sentence, [&] { ++waits; });
    engine->Speak(Sentence, [&] { ++waits; });
    EXPECT_GT(speaker.samples, 20000u); // two sentences of about a second at 22 kHz
    EXPECT_EQ(speaker.drains, 2);
    EXPECT_EQ(speaker.opened, 1); // one stream for every sentence
    EXPECT_GE(waits, 2);
    EXPECT_FALSE(engine->OutputStalled());
}

TEST(VoicePlayer, ASentenceSpokenFromWithinTheWaitFollowsTheOneBeingSpoken) {
    // The window runs its handlers while it waits, and a handler may speak too.
    FakeSpeaker speaker;
    auto engine = NewVoicePlayer(Into(speaker));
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

// Wherever the output holds the worker, Cancel brings Speak back at once and the engine closes
// promptly; the output is discarded, never drained.
TEST(VoicePlayer, CancelReturnsAtOnceAndCloseIsPromptWhereverTheOutputHoldsTheWorker) {
    const std::vector<Step> cases[] = {
        {Step::Open}, {Step::Write}, {Step::Drain}, {Step::Drain, Step::Discard}};
    for (const std::vector<Step>& steps : cases) {
        SCOPED_TRACE(static_cast<int>(steps.back()));
        FakeSpeaker speaker;
        speaker.holdAt = steps;
        auto engine = NewVoicePlayer(Into(speaker));
        engine->Open();
        Clock::time_point cancelled{};
        engine->Speak(Sentence, [&] {
            std::lock_guard lock(speaker.m);
            if (speaker.holding == steps.front() && cancelled == Clock::time_point{}) {
                cancelled = Clock::now();
                engine->Cancel();
            }
        });
        EXPECT_LT(Clock::now() - cancelled, 300ms);
        if (steps.back() == Step::Discard) {
            std::unique_lock lock(speaker.m);
            EXPECT_TRUE(speaker.changed.wait_for(lock, 1s, [&] { return speaker.holding == Step::Discard; }));
            lock.unlock();
            speaker.Release(); // the one wait without a stop token: it must not wait long by itself
        }
        const Clock::time_point closing = Clock::now();
        engine.reset();
        EXPECT_LT(Clock::now() - closing, 1s);
        EXPECT_EQ(speaker.drains, 0);
        EXPECT_EQ(speaker.discards, steps.front() == Step::Open ? 0 : 1);
    }
}

TEST(VoicePlayer, AnOutputThatStopsMovingIsReportedAndGivenUpAfterFiveSeconds) {
    FakeSpeaker speaker;
    speaker.holdAt = {Step::Write};
    auto engine = NewVoicePlayer(Into(speaker));
    engine->Open();
    const Clock::time_point start = Clock::now();
    Clock::duration stalledAfter{};
    const std::string error = ErrorOf(*engine, [&] {
        if (stalledAfter == Clock::duration{} && engine->OutputStalled()) stalledAfter = Clock::now() - start;
    });
    const Clock::duration took = Clock::now() - start;
    EXPECT_EQ(error, "The sound output stopped responding.");
    EXPECT_GE(took, 4900ms);
    EXPECT_LT(took, 7s);
    EXPECT_GE(stalledAfter, 450ms);
    EXPECT_LT(stalledAfter, 1s);
    // The output moves again: the next sentence is spoken on a fresh connection.
    speaker.Release();
    EXPECT_EQ(ErrorOf(*engine), "");
    EXPECT_EQ(speaker.opened, 2);
    EXPECT_EQ(speaker.drains, 1);
}

// A connection found lost before the output took anything of the sentence is made anew and the
// sentence spoken; lost after that, or failing otherwise, it is the sentence's error and the next
// sentence connects afresh.
TEST(VoicePlayer, ALostConnectionIsMadeAnewOnlyBeforeTheSentenceBegan) {
    const struct {
        int loseAtWrite, failAtWrite;
        std::string error;
        int openedAfterFirst;
    } cases[] = {
        {1, 0, "", 2},
        {2, 0, "Speech output failed: Connection terminated", 1},
        {0, 2, "Speech output failed: device unplugged", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        FakeSpeaker speaker;
        speaker.loseAtWrite = c.loseAtWrite;
        speaker.failAtWrite = c.failAtWrite;
        auto engine = NewVoicePlayer(Into(speaker));
        engine->Open();
        EXPECT_EQ(ErrorOf(*engine), c.error);
        EXPECT_EQ(speaker.opened, c.openedAfterFirst);
        EXPECT_EQ(ErrorOf(*engine), "");
        EXPECT_EQ(speaker.drains, c.error.empty() ? 2 : 1);
    }
}

// Whatever the output's factory throws becomes the sentence's error; the program goes on.
TEST(VoicePlayer, AnyExceptionFromTheOutputBecomesTheSentencesError) {
    const struct {
        const char* name;
        AudioOutputFactory factory;
    } cases[] = {
        {"bad_alloc", [](int, std::stop_token) -> std::unique_ptr<AudioOutput> { throw std::bad_alloc(); }},
        {"empty factory", AudioOutputFactory{}},
        {"not an exception", [](int, std::stop_token) -> std::unique_ptr<AudioOutput> { throw 42; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = NewVoicePlayer(c.factory);
        engine->Open();
        EXPECT_NE(ErrorOf(*engine), "");
        EXPECT_NE(ErrorOf(*engine), "");
    }
}

TEST(VoicePlayer, SpeakingAfterCloseIsAnError) {
    FakeSpeaker speaker;
    auto engine = NewVoicePlayer(Into(speaker));
    engine->Open();
    engine->Close();
    EXPECT_THROW(engine->Speak(Sentence, {}), std::runtime_error);
}

TEST(VoicePlayer, NoSoundServerIsReportedAtSpeakAndNothingHangs) {
    setenv("PULSE_SERVER", "unix:/nonexistent/pathwend-test/native", 1);
    setenv("ALSA_CONFIG_PATH", "/dev/null", 1); // no ALSA device either, whatever the machine has
    auto engine = NewVoicePlayer();
    engine->Open(); // espeak-ng itself is there; the window still opens
    const std::string error = ErrorOf(*engine);
    EXPECT_EQ(error.rfind("No sound output for speech: PulseAudio: ", 0), 0u) << error;
    EXPECT_NE(ErrorOf(*engine), ""); // tried again, same cause
    unsetenv("PULSE_SERVER");
    unsetenv("ALSA_CONFIG_PATH");
}

} // namespace
} // namespace pathwend
