// Changing the voice or the speed between sentences adds no gap: five sentences spoken with the
// voice (then the speed) changed before the third, against the same five sentences each spoken
// in the voice and speed it has in the changed run but with nothing changed between them.
// Every sentence is timed from Speak to its return, when it has been heard on a PulseAudio sink.
// Run by bench/bench-voice.sh, which provides a private server with a null sink.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/SpeechBench.h"
#include "speech/SpeechLib_TLB.h"

namespace {

using namespace pathwend::bench;

using Clock = std::chrono::steady_clock;
using pathwend::TSpVoice;
using pathwend::VoiceParams;

constexpr size_t ChangeBefore = 2; // the third sentence

// Milliseconds each sentence took from Speak to its return, sentence i voiced as voiceOf(i).
std::vector<double> SpeakParagraph(TSpVoice& voice, const std::vector<VoiceParams>& voiceOf) {
    std::vector<double> ms;
    for (size_t i = 0; i < std::size(Paragraph); ++i) {
        const auto t0 = Clock::now();
        voice.Speak(AsSapi(Paragraph[i]), pathwend::SVSFIsXML, voiceOf[i]);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return ms;
}

double Sum(const std::vector<double>& v, size_t from, size_t to) {
    double s = 0;
    for (size_t i = from; i < to; ++i)
        s += v[i];
    return s;
}

// Runs the comparison for one change (before -> after); returns the median ratio.
double Compare(TSpVoice& voice, const char* what, const VoiceParams& before, const VoiceParams& after,
               int runs) {
    const size_t n = std::size(Paragraph);
    std::vector<VoiceParams> changed(n, before), allBefore(n, before), allAfter(n, after);
    std::fill(changed.begin() + ChangeBefore, changed.end(), after);
    std::vector<double> ratios, changedMs, unchangedMs;
    for (int run = 0; run < runs; ++run) {
        const std::vector<double> b = SpeakParagraph(voice, allBefore);
        const std::vector<double> a = SpeakParagraph(voice, allAfter);
        const std::vector<double> c = SpeakParagraph(voice, changed);
        // Each sentence without a change, in the voice and speed it has in the changed run.
        const double unchanged = Sum(b, 0, ChangeBefore) + Sum(a, ChangeBefore, n);
        const double total = Sum(c, 0, n);
        ratios.push_back(total / unchanged);
        changedMs.push_back(total);
        unchangedMs.push_back(unchanged);
    }
    std::printf("%s changed before the third of five sentences: %.0f ms, unchanged %.0f ms, ratio %.3f "
                "(target <= 1.15)\n",
                what, Median(changedMs), Median(unchangedMs), Median(ratios));
    return Median(ratios);
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    try {
        TSpVoice voice;
        voice.OnWaiting = [] {};
        voice.Loaded();
        voice.Speak(AsSapi("Ready."), pathwend::SVSFIsXML); // the sound server's stream is open
        std::printf("runs: %d (medians)\n", runs);
        const double voiceRatio =
            Compare(voice, "voice en-us -> en-gb-scotland", {"en-us"}, {"en-gb-scotland"}, runs);
        const double rateRatio = Compare(voice, "rate 175 -> 250 wpm", {"en-us", 175}, {"en-us", 250}, runs);
        return voiceRatio <= 1.15 && rateRatio <= 1.15 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "voice_switch_bench: %s\n", e.what());
        return 2;
    }
}
