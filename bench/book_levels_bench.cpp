// How loud the narrator's voice and the dialogue's are heard in a chapter of the book, as the window
// and the export speak it (SpeakToSamples, the texts of a read pass, quoted speech in the dialogue
// voice): each voice's active speech level over the chapter, and at each switch of voice the level
// of the three texts before against the three after.
// Usage: book_levels_bench [CHAPTER [NARRATOR DIALOGUE]]   (default: 4 flite:rms
// festival:cmu_us_slt_arctic_hts)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Codepage1252.h"
#include "platform/RichTextView.h"
#include "platform/RtfReader.h"
#include "platform/WholeFile.h"
#include "reading/ReadLoop.h"
#include "speech/SpeechLevel.h"
#include "speech/Voices.h"

namespace {

using namespace pathwend;

struct Text {
    std::string sapi;
    bool dialogue;
};

struct ChapterHost : ReadLoopHost {
    const ReadingState* state = nullptr;
    int32_t chapter = 0;
    std::vector<Text> texts;
    void ProcessMessages(bool) override {}
    bool KeepPollingAtEndOfText() override { return false; }
    void Speak(const std::string& sapiXml, const SentenceContext& context) override {
        if (state->FLastChapter == chapter) texts.push_back({sapiXml, context.dialogue});
    }
};

double Level(const std::vector<std::vector<int16_t>>& spoken, size_t from, size_t to, int rate) {
    std::vector<int16_t> all;
    for (size_t i = from; i < to; ++i)
        all.insert(all.end(), spoken[i].begin(), spoken[i].end());
    return ActiveSpeechLevel(all, rate);
}

} // namespace

int main(int argc, char** argv) {
    const int32_t chapter = argc > 1 ? std::atoi(argv[1]) : 4;
    const std::string narrator = argc > 3 ? argv[2] : "flite:rms";
    const std::string dialogue = argc > 3 ? argv[3] : "festival:cmu_us_slt_arctic_hts";
    const std::string path = std::string(PATHWEND_SOURCE_DIR) + "/resources/Pathwend.rtf";
    MemoryRichText view(LoadDocument(ReadFileBytes(path, path)).PlainText());
    ReadingState state;
    ChapterHost host;
    host.state = &state;
    host.chapter = chapter;
    RunReadPass(view, state, host);
    const int rate = std::max(VoiceSampleRate(narrator), VoiceSampleRate(dialogue));
    std::vector<std::vector<int16_t>> spoken;
    for (const Text& text : host.texts) {
        VoiceParams voice;
        voice.voice = text.dialogue ? dialogue : narrator;
        voice.pauseMs = DefaultSentencePause;
        spoken.emplace_back();
        SpeakToSamples(Cp1252ToUtf16(text.sapi), voice, rate, [&](std::span<const int16_t> s) {
            spoken.back().insert(spoken.back().end(), s.begin(), s.end());
            return true;
        });
    }
    std::vector<std::vector<int16_t>> byVoice(2);
    for (size_t i = 0; i < spoken.size(); ++i)
        byVoice[host.texts[i].dialogue].insert(byVoice[host.texts[i].dialogue].end(), spoken[i].begin(),
                                               spoken[i].end());
    std::printf("chapter %d: %zu texts; %s %.1f dB, %s %.1f dB (active speech level)\n", chapter,
                host.texts.size(), narrator.c_str(), ActiveSpeechLevel(byVoice[0], rate), dialogue.c_str(),
                ActiveSpeechLevel(byVoice[1], rate));
    std::vector<double> steps;
    for (size_t i = 1; i < spoken.size(); ++i) {
        if (host.texts[i].dialogue == host.texts[i - 1].dialogue) continue;
        const size_t before = i >= 3 ? i - 3 : 0, after = std::min(spoken.size(), i + 3);
        steps.push_back(std::abs(Level(spoken, i, after, rate) - Level(spoken, before, i, rate)));
    }
    std::sort(steps.begin(), steps.end());
    if (!steps.empty())
        std::printf("%zu switches: level step median %.2f dB, 90th percentile %.2f dB, largest %.2f dB\n",
                    steps.size(), steps[steps.size() / 2], steps[steps.size() * 9 / 10], steps.back());
    return 0;
}
