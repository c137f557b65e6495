// Word events: from espeak-ng's text positions back to the SAPI text, and told when the word is
// heard (by the audio clock of the output), not when it is synthesized.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "speech/VoicePlayer.h"
#include "speech/espeak/EspeakSsml.h"
#include "speech/espeak/EspeakSynth.h"

namespace pathwend {
namespace {

using Clock = std::chrono::steady_clock;

// Checks word positions and times in three stages: the source map that SapiXmlToSsml fills, the
// words SynthesizeToSamples reports with their sample numbers, and the moments at which the engine
// tells its listener about them. The last stage plays through DelayedSpeaker, a simulated output
// whose clock the test can recompute, and takes the words of a direct synthesis as reference.
// Narrow keeps one char per UTF-16 unit, so it suits ASCII text only.
std::string Narrow(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

TEST(SapiXmlToSsml, EachCharacterLeadsBackToTheSapiTextThatMadeIt) {
    const struct {
        const char16_t* sapi;
        const char* ssmlAt; // a piece of the SSML
        const char* sapiAt; // where its first character comes from in the SAPI text
    } cases[] = {
        {u"<VOICE REQUIRED=\"Name=Microsoft Sam\">The door.</VOICE>", "door", "door"},
        {u"<VOICE REQUIRED=\"Name=Microsoft Sam\">The door.</VOICE>", "<voice", "<VOICE"},
        {u"a <emph>big</emph> dog", "big", "big"},
        {u"a <emph>big</emph> dog", " dog", " dog"},
        {u"Salt &amp; pepper", "&amp; pepper", "&amp; pepper"},
        {u"Salt &amp; pepper", "pepper", "pepper"},
        {u"x &lt;y&gt; z", "y", "y&gt;"},
        {u"Four < five", "&lt; five", "< five"},
        {u"she was <partofsp part=\"noun\">present</partofsp> here", "[[", "present"},
        {u"she was <partofsp part=\"noun\">present</partofsp> here", "here", "here"},
        {u"at 4<silence msec=\"500\"/>30.", "30", "30"},
        {u"caf\u00e9 au lait", "au", "au"},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> sources;
        const std::string ssml = SapiXmlToSsml(c.sapi, {}, &sources);
        // Asking for the source map must not change the SSML itself.
        EXPECT_EQ(ssml, SapiXmlToSsml(c.sapi)) << c.ssmlAt;
        // Both this search and the one in the SAPI text take the first occurrence, so a new case
        // needs pieces that do not appear earlier in either text.
        const size_t byte = ssml.find(c.ssmlAt);
        ASSERT_NE(byte, std::string::npos) << ssml;
        size_t character = 0; // espeak-ng counts characters, not bytes
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped. The é before "au" takes
        // two bytes but counts once, so the character index of "au" is one less than its byte
        // index.
        for (size_t i = 0; i < byte; ++i)
            character += (static_cast<unsigned char>(ssml[i]) & 0xC0) != 0x80;
        ASSERT_LT(character, sources.size()) << c.ssmlAt;
        EXPECT_EQ(sources[character], std::u16string_view(c.sapi).find(std::u16string_view(std::u16string(
                                          c.sapiAt, c.sapiAt + std::char_traits<char>::length(c.sapiAt)))))
            << Narrow(c.sapi) << " / " << c.ssmlAt;
    }
}

const std::u16string Sentence =
    u"<VOICE REQUIRED=\"Name=Microsoft Sam\">The door was <emph>open</emph>, Ann &amp; Bo came.</VOICE>";

TEST(SynthesizeToSamples, TellsEveryWordWithItsPlaceInTheSapiTextAndItsSample) {
    std::vector<SpokenWord> words;
    const WordSink sink = [&](const SpokenWord& word) { words.push_back(word); };
    int64_t samples = 0;
    SynthesizeToSamples(
        Sentence,
        [&](std::span<const int16_t> piece) {
            // The total over all pieces; word positions are counted from the start of the text,
            // not of a piece.
            samples += static_cast<int64_t>(piece.size());
            return true;
        },
        &sink);
    std::vector<std::string> texts;
    for (const SpokenWord& word : words)
        texts.push_back(Narrow(std::u16string_view(Sentence).substr(word.begin, word.end - word.begin)));
    // The ampersand's entity is one word whose range covers a single character, so the text cut
    // out is the sign alone. The full stop belongs to "came." while the comma is not part of
    // "open".
    EXPECT_EQ(texts, (std::vector<std::string>{"The", "door", "was", "open", "Ann", "&", "Bo", "came."}));
    for (size_t i = 1; i < words.size(); ++i)
        EXPECT_LT(words[i - 1].sample, words[i].sample) << i;
    ASSERT_FALSE(words.empty());
    EXPECT_LT(words.back().sample, samples);
}

// espeak-ng also sends word events of no length where a clause starts after a pause; they name no
// word and are not told. Each text is spoken twice: the second time in the voice left speaking.
TEST(SynthesizeToSamples, TellsEachWordOnceInItsOrder) {
    const struct {
        const char16_t* sapi;
        std::vector<std::string> words;
    } cases[] = {
        {u"<VOICE REQUIRED=\"Name=Microsoft Sam\">Ann came, Bo went.</VOICE>",
         {"Ann", "came", "Bo", "went."}},
        {u"<VOICE REQUIRED=\"Name=Microsoft Sam\">He waited<silence msec=\"500\"/>and went in.</VOICE>",
         {"He", "waited", "and", "went", "in."}},
        {u"Ann came, Bo went.", {"Ann", "came", "Bo", "went"}},
    };
    for (const auto& c : cases)
        for (int time = 0; time < 2; ++time) {
            std::vector<std::string> texts;
            const WordSink sink = [&](const SpokenWord& word) {
                texts.push_back(
                    Narrow(std::u16string_view(c.sapi).substr(word.begin, word.end - word.begin)));
            };
            SynthesizeToSamples(
                c.sapi, [](std::span<const int16_t>) { return true; }, &sink);
            EXPECT_EQ(texts, c.words) << Narrow(c.sapi) << " " << time;
        }
}

// Plays in real time after a fixed delay, as a sound server with a known latency does: a sample
// written is heard Latency after the samples before it. It takes no more while a second is queued.
class DelayedSpeaker : public AudioOutput {
  public:
    static constexpr std::chrono::milliseconds Latency{400};
    explicit DelayedSpeaker(int rate, Clock::time_point& start) : rate_(rate), start_(start) {}

    // Takes a piece whole or not at all. Before the first write start_ is still the clock's epoch,
    // so Queued comes out as zero and the piece is accepted.
    size_t WriteSome(std::span<const int16_t> samples) override {
        if (Queued() > std::chrono::seconds(1)) return 0;
        // The playing clock starts with the first samples, not with the opening of the output.
        if (written_ == 0) start_ = Clock::now();
        written_ += static_cast<int64_t>(samples.size());
        return samples.size();
    }
    // Waits on the same limit that makes WriteSome return 0, so a write after it is accepted
    // unless a stop ended the wait early.
    void WaitForRoom(std::stop_token stop) override {
        while (Queued() > std::chrono::seconds(1) && !stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    void Drain(std::stop_token) override { std::this_thread::sleep_for(Queued()); }
    void Discard() override {}
    std::chrono::microseconds Queued() override {
        // With 16000 samples written at a rate of 32000, the last is heard 400 + 500 = 900 ms
        // after start_; asked 200 ms after the start, the answer is 700 ms. This holds only while
        // writing keeps ahead of playing.
        const auto heardUpTo = start_ + Latency + std::chrono::microseconds(written_ * 1'000'000 / rate_);
        return std::max(std::chrono::duration_cast<std::chrono::microseconds>(heardUpTo - Clock::now()),
                        std::chrono::microseconds{});
    }

  private:
    int rate_;
    // Belongs to the test, which reads it after speaking to work out when each word was due. It
    // has to outlive the speaker.
    Clock::time_point& start_;
    int64_t written_ = 0;
};

TEST(VoicePlayer, TellsEachWordWhenItIsHeardNotWhenItIsMade) {
    // Where each word starts in the audio.
    std::vector<SpokenWord> made;
    const WordSink sink = [&](const SpokenWord& word) { made.push_back(word); };
    SynthesizeToSamples(
        Sentence, [](std::span<const int16_t>) { return true; }, &sink);
    const int rate = EspeakSampleRate();

    Clock::time_point start;
    auto engine = NewVoicePlayer([&](int r, std::stop_token) { return std::make_unique<DelayedSpeaker>(r, start); });
    engine->Open();
    std::vector<std::pair<size_t, Clock::time_point>> told;
    engine->SetWordListener([&](size_t begin, size_t) { told.emplace_back(begin, Clock::now()); });
    engine->Speak(Sentence, [] {});
    ASSERT_EQ(told.size(), made.size());
    for (size_t i = 0; i < told.size(); ++i) {
        EXPECT_EQ(told[i].first, made[i].begin);
        const auto heard =
            start + DelayedSpeaker::Latency + std::chrono::microseconds(made[i].sample * 1'000'000 / rate);
        const auto late =
            std::chrono::duration_cast<std::chrono::milliseconds>(told[i].second - heard).count();
        EXPECT_GE(late, -5) << "word " << i << " told before it was heard";
        EXPECT_LE(late, 100) << "word " << i;
    }

    // A listener removed: nothing is told.
    engine->SetWordListener(nullptr);
    told.clear();
    engine->Speak(Sentence, [] {});
    EXPECT_TRUE(told.empty());
}

} // namespace
} // namespace pathwend
