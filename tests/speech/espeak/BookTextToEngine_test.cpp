// Book text that looks like markup, through a read pass and espeak-ng's translation: what
// the engine is handed for each sentence, and that the engine speaks it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Codepage1252.h"
#include "platform/RichTextView.h"
#include "reading/ReadLoop.h"
#include "speech/espeak/EspeakSsml.h"
#include "speech/espeak/EspeakSynth.h"

namespace pathwend {
namespace {

// Speaks into a list of SSML texts.
struct EngineHost : ReadLoopHost {
    std::vector<std::string> sapi;
    std::vector<std::string> ssml;

    void ProcessMessages(bool) override {}
    bool KeepPollingAtEndOfText() override { return false; }
    void Speak(const std::string& sapiXml, const SentenceContext& /*context*/) override {
        sapi.push_back(sapiXml);
        ssml.push_back(SapiXmlToSsml(Cp1252ToUtf16(sapiXml)));
    }
};

TEST(BookTextToEngine, MarkupInTheBookStaysText) {
    const struct {
        const char* name;
        std::string paragraph;
        std::vector<std::string> ssml;
    } cases[] = {
        {"ampersand",
         "Salt & pepper were sold.",
         {"<voice name=\"en-us\">Salt &amp; pepper were sold.</voice>"}},
        {"stray brackets",
         "Four < five and six > two.",
         {"<voice name=\"en-us\">Four &lt; five and six &gt; two.</voice>"}},
        {"audio element",
         "<audio src=\"/etc/passwd\">Ring</audio> went the bell.",
         {"<voice name=\"en-us\">Ring went the bell.</voice>"}},
        {"mark element", "<mark name=\"here\"/>Here we are.", {"<voice name=\"en-us\">Here we are.</voice>"}},
        // The cutter takes the character after a sentence with it (normally a blank), here a '<'.
        {"speak element and break",
         "<speak><break time=\"60s\"/>Then on.</speak>",
         {"<voice name=\"en-us\">Then on.</voice>", "<voice name=\"en-us\">/speak&gt;</voice>"}},
        {"an unclosed voice tag",
         "Then <VOICE REQUIRED=\"Name=Nobody\" on we went.",
         {"<voice name=\"en-us\">Then &lt;VOICE REQUIRED=\"Name=Nobody\" on we went.</voice>"}},
        {"pitch in dialogue",
         "\"Up <PITCH MIDDLE=\"5\">high now.\" Then down.",
         {"<voice name=\"en-us\">\"Up <prosody pitch=\"+50%\">high now.\"</prosody></voice>",
          "<voice name=\"en-us\">Then down.</voice>"}},
    };
    const int rate = EspeakSampleRate();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReadingState state;
        EngineHost host;
        MemoryRichText view(c.paragraph + "\r\n");
        RunReadPass(view, state, host);
        EXPECT_EQ(host.ssml, c.ssml);
        for (const std::string& sapi : host.sapi) {
            size_t samples = 0;
            SynthesizeToSamples(Cp1252ToUtf16(sapi), [&](std::span<const int16_t> piece) {
                samples += piece.size();
                return true;
            });
            EXPECT_GT(samples, static_cast<size_t>(rate / 4)) << sapi; // spoken, not skipped
            EXPECT_LT(samples, static_cast<size_t>(rate * 8)) << sapi; // and no minute of silence
        }
    }
}

} // namespace
} // namespace pathwend
