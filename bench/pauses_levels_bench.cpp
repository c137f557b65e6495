// What a listener hears of the pauses and the loudness, voice by voice: the quiet heard for a
// <silence msec="N"/> of the markup, at a sentence's end (between two texts, as the window and the
// export speak them one after another, with the default pauses) and after a paragraph, the
// pause the voice itself makes between two texts, and each voice's active speech level as it comes
// from its engine and as the reader plays it. No sound device: the samples
// are measured as SpeakToSamples hands them on.
// Usage: pauses_levels_bench [VOICE...]   (default: every engine's voices the reader offers)
// PATHWEND_VOICE_FOLDER and PATHWEND_ONNXRUNTIME name the natural voices' folder and runtime.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/SpeechBench.h"
#include "speech/EngineTable.h"
#include "speech/SpeechLevel.h"
#include "speech/VoiceFiles.h"
#include "speech/Voices.h"

namespace {

using namespace pathwend;

std::vector<int16_t> Speak(const std::u16string& sapi, const std::string& voice, int rate, int pauseMs = -1) {
    std::vector<int16_t> out;
    VoiceParams params;
    params.voice = voice;
    params.pauseMs = pauseMs;
    SpeakToSamples(sapi, params, rate, [&](std::span<const int16_t> s) {
        out.insert(out.end(), s.begin(), s.end());
        return true;
    });
    return out;
}

// The same from the voice's engine itself, without the reader's level.
std::vector<int16_t> SpeakRaw(const std::u16string& sapi, const std::string& voice) {
    for (const EngineRow& row : EngineTable())
        if (voice.starts_with(row.prefix) && (!row.prefix.empty() || voice.find(':') == std::string::npos)) {
            std::vector<int16_t> out;
            VoiceParams params;
            params.voice = voice.substr(row.prefix.size());
            row.synthesizer().Synthesize(sapi, params, [&](std::span<const int16_t> s) {
                out.insert(out.end(), s.begin(), s.end());
                return true;
            });
            return out;
        }
    return {};
}

// Whether the 5 ms frame at `at` sounds: louder than -50 dB of full scale.
bool Sounds(const std::vector<int16_t>& s, size_t at, size_t frame) {
    double sum = 0;
    for (size_t i = at; i < at + frame && i < s.size(); ++i)
        sum += double(s[i]) * s[i];
    return sum / double(frame) > std::pow(32768.0 * std::pow(10.0, -50 / 20.0), 2);
}

// The longest quiet stretch (in ms) between the first and the last sound of samples.
double LongestInnerPause(const std::vector<int16_t>& s, int rate) {
    const size_t frame = static_cast<size_t>(rate / 200);
    size_t first = s.size(), last = 0;
    for (size_t at = 0; at + frame <= s.size(); at += frame)
        if (Sounds(s, at, frame)) first = std::min(first, at), last = at + frame;
    double longest = 0, run = 0;
    for (size_t at = first; at + frame <= last; at += frame) {
        run = Sounds(s, at, frame) ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest * 5;
}

// The quiet (ms) at the start and at the end of samples.
double Leading(const std::vector<int16_t>& s, int rate) {
    const size_t frame = static_cast<size_t>(rate / 200);
    size_t at = 0;
    while (at + frame <= s.size() && !Sounds(s, at, frame))
        at += frame;
    return 1000.0 * double(std::min(at, s.size())) / rate;
}
double Trailing(const std::vector<int16_t>& s, int rate) {
    const size_t frame = static_cast<size_t>(rate / 200);
    size_t end = s.size();
    while (end >= frame && !Sounds(s, end - frame, frame))
        end -= frame;
    return 1000.0 * double(s.size() - end) / rate;
}

std::u16string Paragraph1() {
    std::u16string text;
    for (const char* sentence : bench::Paragraph)
        text += bench::AsSapi(sentence) + u" ";
    return text;
}

} // namespace

int main(int argc, char** argv) {
    const char* folder = std::getenv("PATHWEND_VOICE_FOLDER");
    const char* runtime = std::getenv("PATHWEND_ONNXRUNTIME");
    SetVoiceFiles({folder ? folder : "", runtime ? runtime : ""});
    std::vector<std::string> voices;
    for (int i = 1; i < argc; ++i)
        voices.push_back(argv[i]);
    if (voices.empty())
        for (const VoiceEntry& v : SpeakingVoices(true))
            if (v.engine != "espeak-ng" || v.name == "en-us") voices.push_back(v.name);
    std::printf("voice\tsilence 250\tsilence 500\tsilence 1000\tsentence end\tparagraph end\t"
                "the voice's own pause\tlevel as made (dB)\tlevel heard (dB)\n");
    for (const std::string& voice : voices) {
        const int rate = VoiceSampleRate(voice);
        if (rate <= 0) continue;
        std::string row = voice;
        for (int ms : {250, 500, 1000}) {
            const std::string digits = std::to_string(ms);
            const std::u16string sapi =
                u"<VOICE REQUIRED=\"Name=Microsoft Sam\">The bell rang<silence msec=\"" +
                std::u16string(digits.begin(), digits.end()) + u"\"/>and the door opened.</VOICE>";
            char cell[32];
            std::snprintf(cell, sizeof cell, "\t%.0f ms", LongestInnerPause(Speak(sapi, voice, rate), rate));
            row += cell;
        }
        // Between two sentences of a paragraph and after a paragraph, as the window and the export
        // speak them: the quiet at the end of one text, which ends with the sentence's or the
        // paragraph's pause, and at the start of the next; and as the voice makes them alone.
        const std::vector<int16_t> two =
            Speak(bench::AsSapi(bench::Paragraph[2]), voice, rate, DefaultSentencePause);
        const auto between = [&](int pauseMs) {
            return Trailing(Speak(bench::AsSapi(bench::Paragraph[1]), voice, rate, pauseMs), rate) +
                   Leading(two, rate);
        };
        const double own = Trailing(Speak(bench::AsSapi(bench::Paragraph[1]), voice, rate), rate) +
                           Leading(Speak(bench::AsSapi(bench::Paragraph[2]), voice, rate), rate);
        char cells[160];
        std::snprintf(cells, sizeof cells, "\t%.0f ms\t%.0f ms\t%.0f ms", between(DefaultSentencePause),
                      between(DefaultParagraphPause), own);
        row += cells;
        const std::u16string paragraph = Paragraph1();
        const std::vector<int16_t> raw = SpeakRaw(paragraph, voice);
        const std::vector<int16_t> heard = Speak(paragraph, voice, rate);
        std::snprintf(cells, sizeof cells, "\t%.1f\t%.1f", ActiveSpeechLevel(raw, VoiceSampleRate(voice)),
                      ActiveSpeechLevel(heard, rate));
        row += cells;
        std::printf("%s\n", row.c_str());
    }
    return 0;
}
