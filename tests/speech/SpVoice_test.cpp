// The voice component over a recording engine: connecting, speaking, cancelling, releasing.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "speech/SpeechLib_TLB.h"
#include "speech/SpeechService.h"

namespace pathwend {
namespace {

// Makes no sound: it counts opens and cancels and keeps each text in the order it was handed over,
// so a test can compare what the voice passed on with what it was given.
struct RecordingEngine : SpeechEngine {
    int opens = 0, cancels = 0;
    std::vector<std::u16string> spoken;
    void Open() override { ++opens; }
    void Speak(const std::u16string& sapiXml, const std::function<void()>& whileWaiting,
               const VoiceParams&) override {
        // Called once per sentence and before the text is recorded, so the number of waits equals
        // the number of sentences spoken. An empty std::function would throw here, so the voice
        // has to pass a callable one even when OnWaiting is unset.
        whileWaiting();
        spoken.push_back(sapiXml);
    }
    void Cancel() override { ++cancels; }
    void Close() override {}
};

TEST(TSpVoice, SpeakConnectsFirstWhenNotConnected) {
    auto engine = std::make_shared<RecordingEngine>();
    TSpVoice voice([&] { return engine; });
    // Must be set before Loaded, which would otherwise connect at once and leave Speak nothing to
    // do.
    voice.AutoConnect = false;
    voice.Loaded();
    EXPECT_FALSE(voice.Connected());
    voice.Speak(u"Hello", SVSFIsXML);
    EXPECT_TRUE(voice.Connected());
    EXPECT_EQ(engine->opens, 1);
    EXPECT_EQ(engine->spoken.size(), 1u);
}

TEST(TSpVoice, SpeakingWithNoEngineToConnectToFailsWithTheComponentMessage) {
    TSpVoice voice([] { return std::shared_ptr<SpeechEngine>(); });
    voice.AutoConnect = false;
    voice.Loaded();
    try {
        voice.Speak(u"Hello", SVSFIsXML);
        FAIL() << "spoke unconnected";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "DefaultInterface is NULL. Component is not connected to Server. You must call "
                     "'Connect' or 'ConnectTo' before this operation");
    }
}

TEST(TSpVoice, LoadedConnectsAndSpeakHandsTheTextToTheEngine) {
    auto engine = std::make_shared<RecordingEngine>();
    TSpVoice voice([&] { return engine; });
    int waits = 0;
    voice.OnWaiting = [&] { ++waits; };
    voice.Loaded();
    ASSERT_TRUE(voice.Connected());
    EXPECT_EQ(engine->opens, 1);
    const int32_t first = voice.Speak(u"<emph>Hi</emph>", SVSFIsXML);
    const int32_t second = voice.Speak(u"a < b & c", SVSFDefault);
    EXPECT_GT(second, first);
    // Text flagged as XML arrives unchanged, while default text is escaped first, so its '<' and
    // '&' reach the engine as entities and are not read as markup.
    EXPECT_EQ(engine->spoken, (std::vector<std::u16string>{u"<emph>Hi</emph>", u"a &lt; b &amp; c"}));
    EXPECT_EQ(waits, 2);
    voice.Cancel();
    EXPECT_EQ(engine->cancels, 1);
}

TEST(TSpVoice, ConnectFailureNamesTheCauseAndLeavesItUnconnected) {
    TSpVoice voice([]() -> std::shared_ptr<SpeechEngine> {
        throw std::runtime_error("The espeak-ng speech engine could not start: no data");
    });
    EXPECT_THROW(
        {
            try {
                voice.Loaded();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "The espeak-ng speech engine could not start: no data");
                // The inner catch checks the message; rethrowing lets EXPECT_THROW still see the
                // exception.
                throw;
            }
        },
        std::runtime_error);
    EXPECT_FALSE(voice.Connected());
}

TEST(TSpVoice, DisconnectAndDestructionReleaseTheEngine) {
    auto engine = std::make_shared<RecordingEngine>();
    {
        TSpVoice voice([&] { return engine; });
        voice.Connect();
        voice.Disconnect();
        // The lambda captures the pointer by reference and adds no owner, so a count of 1 is the
        // test's own share and 2 means the voice holds one as well.
        EXPECT_EQ(engine.use_count(), 1);
        voice.Connect();
        EXPECT_EQ(engine.use_count(), 2);
    }
    EXPECT_EQ(engine.use_count(), 1);
}

// Open is inherited and succeeds, so connecting works and the failure first shows when a sentence
// is spoken.
struct UnavailableService : RecordingEngine {
    void Speak(const std::u16string&, const std::function<void()>&, const VoiceParams&) override {
        throw SpeechServiceUnavailable("The speech service is not available: no socket");
    }
};

TEST(TSpVoice, AnUnavailableServiceHandsTheSentenceToTheEngineOfferedInstead) {
    auto service = std::make_shared<UnavailableService>();
    auto instead = std::make_shared<RecordingEngine>();
    std::vector<std::string> causes;
    TSpVoice voice([&] { return service; });
    voice.OnEngineUnavailable = [&](const std::string& cause) {
        causes.push_back(cause);
        return instead;
    };
    voice.Connect();
    voice.Speak(u"One.", SVSFIsXML);
    voice.Speak(u"Two.", SVSFIsXML);
    // One cause for two sentences: "One." fails on the service and is said again by the
    // replacement, which then stays in place and takes "Two." directly. Going back to the service
    // for each sentence would list the cause twice.
    EXPECT_EQ(causes, std::vector<std::string>{"The speech service is not available: no socket"});
    EXPECT_EQ(instead->opens, 1);
    EXPECT_EQ(instead->spoken, (std::vector<std::u16string>{u"One.", u"Two."}));
}

TEST(TSpVoice, AnUnavailableServiceWithNoEngineOfferedIsTheSentencesError) {
    auto service = std::make_shared<UnavailableService>();
    TSpVoice voice([&] { return service; });
    // With a null replacement the service's own exception reaches the caller of Speak, its type
    // kept.
    voice.OnEngineUnavailable = [](const std::string&) { return std::shared_ptr<SpeechEngine>(); };
    voice.Connect();
    EXPECT_THROW(voice.Speak(u"One.", SVSFIsXML), SpeechServiceUnavailable);
}

TEST(RunningOrNewVoicePlayer, SharesOneEngineWhileItIsHeld) {
    auto a = RunningOrNewVoicePlayer();
    // Equal shared pointers mean the same object. The first is still held during the second call;
    // nothing is claimed for after the last holder lets go.
    EXPECT_EQ(RunningOrNewVoicePlayer(), a);
}

} // namespace
} // namespace pathwend
