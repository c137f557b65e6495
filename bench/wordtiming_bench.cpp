// Follow along against the sound server's clock, on a PulseAudio null sink's monitor: how far
// from the moment a word's first sample leaves the server the voice tells the window of the word,
// and a paragraph of five sentences read with the marks on (a read pass, word events mapped back
// to the book) against espeak-ng speaking it in one call. The measure of "heard" assumes the
// audio plays without a gap from its first loud sample on; on a machine too busy for espeak-ng
// to keep ahead of the sound server, later words of a sentence are heard later than that and
// show as told late.
// Run by bench/bench-speech.sh, which provides a private server with a null sink.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/SpeechBench.h"
#include "platform/Codepage1252.h"
#include "reading/ReadLoop.h"
#include "speech/SpeechLib_TLB.h"
#include "speech/Voices.h"
#include "tests/e2e/SinkMonitor.h"

namespace {

using namespace pathwend::bench;

using Clock = std::chrono::steady_clock;
using namespace pathwend;

// SinkMonitor's measure of speech: a sample louder than this.
constexpr int Loud = 500;

// Where each word starts in a text's audio, and the first loud sample, in seconds.
struct Made {
    std::vector<std::pair<size_t, double>> words; // where in the SAPI text, when in the audio
    double firstLoud = -1;
};

Made Synthesized(const std::u16string& sapi, int rate) {
    Made made;
    int64_t samples = 0;
    const WordSink sink = [&](const SpokenWord& word) {
        made.words.emplace_back(word.begin, double(word.sample) / rate);
    };
    SpeakToSamples(
        sapi, VoiceParams{}, rate,
        [&](std::span<const int16_t> piece) {
            for (size_t i = 0; i < piece.size() && made.firstLoud < 0; ++i)
                if (std::abs(piece[i]) > Loud) made.firstLoud = double(samples + int64_t(i)) / rate;
            samples += int64_t(piece.size());
            return true;
        },
        &sink);
    return made;
}

// A read pass that speaks through the voice with its word events mapped back to the book.
struct MarkingHost : ReadLoopHost {
    TSpVoice& voice;
    const SentenceOrigin* origin = nullptr;
    size_t marks = 0;
    explicit MarkingHost(TSpVoice& v) : voice(v) {
        voice.OnWord = [this](int32_t, int32_t at, int32_t length) {
            if (origin) marks += origin->BookWords(size_t(at), size_t(at + length)).Empty() ? 0 : 1;
        };
    }
    void ProcessMessages(bool) override {}
    bool KeepPollingAtEndOfText() override { return false; }
    void Speak(const std::string& sapiXml, const SentenceContext& context) override {
        origin = context.origin;
        voice.Speak(Cp1252ToUtf16(sapiXml), SVSFIsXML);
        origin = nullptr;
    }
};

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    try {
        e2e::SinkMonitor monitor;
        TSpVoice voice;
        voice.OnWaiting = [] {};
        voice.Loaded();
        const int rate = VoiceSampleRate(""); // the voice the markup names

        // The first sentence after the stream opened is told early by as long as the sound server
        // takes to start the stream (over a second seen): spoken once before measuring.
        voice.Speak(AsSapi(Paragraph[2]), SVSFIsXML);

        // Each word: told minus heard, heard being the sentence's first loud piece at the monitor
        // plus the word's distance from the first loud sample in the audio.
        std::vector<double> errors;
        for (int run = 0; run < runs; ++run)
            for (const char* sentence : Paragraph) {
                const std::u16string sapi = AsSapi(sentence);
                const Made made = Synthesized(sapi, rate);
                std::vector<std::pair<size_t, Clock::time_point>> told;
                voice.OnWord = [&](int32_t, int32_t at, int32_t) {
                    told.emplace_back(size_t(at), Clock::now());
                };
                monitor.WaitForQuiet();
                const auto t0 = Clock::now();
                voice.Speak(sapi, SVSFIsXML);
                const auto firstLoud = monitor.FirstLoudAfter(t0);
                // Matched by place: espeak-ng now and then splits or joins a word differently.
                for (const auto& entry : told) {
                    const auto& at = entry.first; // clang 14 cannot capture a structured binding
                    const auto& when = entry.second;
                    const auto made_ = std::find_if(made.words.begin(), made.words.end(),
                                                    [&](const auto& word) { return word.first == at; });
                    if (made_ == made.words.end()) continue;
                    const double heard = Ms(firstLoud - t0) + (made_->second - made.firstLoud) * 1e3;
                    errors.push_back(Ms(when - t0) - heard);
                }
            }
        voice.OnWord = nullptr;
        std::vector<double> absolute(errors.size());
        std::transform(errors.begin(), errors.end(), absolute.begin(), [](double e) { return std::fabs(e); });
        std::printf("runs: %d, %zu word events\n", runs, errors.size());
        const size_t within =
            size_t(std::count_if(absolute.begin(), absolute.end(), [](double e) { return e <= 50; }));
        std::sort(absolute.begin(), absolute.end());
        std::printf("word told minus word heard at the sink: median %+.1f ms; |error| median %.1f ms, 95th "
                    "percentile %.1f ms, worst %.1f ms; %zu of %zu within 50 ms (target: within 50 ms)\n",
                    Median(errors), Median(absolute), absolute[absolute.size() * 95 / 100], absolute.back(),
                    within, absolute.size());

        // Five sentences through a read pass with the marks on, against one espeak-ng call.
        std::string text;
        for (const char* s : Paragraph)
            text += std::string(text.empty() ? "" : " ") + s;
        std::vector<double> ours, theirs;
        size_t marks = 0;
        for (int run = 0; run < runs; ++run) {
            monitor.WaitForQuiet();
            auto t0 = Clock::now();
            RunEspeak(text);
            theirs.push_back(Ms(Clock::now() - t0));

            monitor.WaitForQuiet();
            MemoryRichText view(text + "\r\n");
            ReadingState state;
            MarkingHost host(voice);
            t0 = Clock::now();
            RunReadPass(view, state, host);
            ours.push_back(Ms(Clock::now() - t0));
            marks = host.marks;
            voice.OnWord = nullptr;
        }
        const double ratio = Median(ours) / Median(theirs);
        std::printf(
            "paragraph of 5 sentences with the marks on (%zu words marked), start to return: read pass "
            "%.0f ms, espeak-ng %.0f ms (one call), ratio %.2f (target <= 1.15)\n",
            marks, Median(ours), Median(theirs), ratio);
        return ratio <= 1.15 && Median(absolute) <= 50 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wordtiming_bench: %s\n", e.what());
        return 2;
    }
}
