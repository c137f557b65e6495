// Flite through the synthesizer interface with one voice: the real-time factor of 40 sentences of
// the book, the time to the first samples of the book's longest sentence and of the sentence that
// starts with the longest utterance (the slowest to start), and the process' peak memory. Run by
// bench/bench-flite.sh, which gives it the book's transcript. Usage: flite_synth_bench <transcript> <voice>
// [runs]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/SpeechBench.h"
#include "speech/flite/FliteSynth.h"
#include "speech/flite/FliteText.h"

namespace {

using namespace pathwend::bench;
using Clock = std::chrono::steady_clock;

size_t Words(const std::string& line) {
    size_t words = 0;
    bool inTag = false, inWord = false;
    for (char c : line) {
        inTag = c == '<' ? true : c == '>' ? false : inTag;
        const bool letter = !inTag && c != '>' && c != ' ';
        words += letter && !inWord;
        inWord = letter;
    }
    return words;
}

std::u16string Wide(const std::string& line) {
    return std::u16string(line.begin(), line.end()); // the transcript is ASCII
}

// The tokens of the first utterance Flite says for a text.
size_t FirstUtterance(const std::u16string& sapi) {
    for (const pathwend::FliteUtterance& u : pathwend::CutForFlite(sapi, pathwend::SapiXmlToPieces(sapi)))
        if (!u.tokens.empty()) return u.tokens.size();
    return 0;
}

struct Timing {
    double first = 0;   // ms from the call to the first samples
    double whole = 0;   // ms from the call to its return
    double longest = 0; // the longest wait for samples after the first (a sink saying stop waits as long)
};

Timing Time(pathwend::Synthesizer& flite, const std::u16string& text, const pathwend::VoiceParams& params) {
    Timing timing;
    Clock::time_point last;
    const auto start = Clock::now();
    flite.Synthesize(text, params, [&](std::span<const int16_t>) {
        const auto now = Clock::now();
        if (last == Clock::time_point())
            timing.first = Ms(now - start);
        else
            timing.longest = std::max(timing.longest, Ms(now - last));
        last = now;
        return true;
    });
    timing.whole = Ms(Clock::now() - start);
    return timing;
}

void Report(const char* what, const std::vector<double>& values, const char* unit) {
    std::printf("  %-34s median %8.3f %s  range %.3f .. %.3f\n", what, Median(values), unit,
                *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end()));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <transcript> <voice> [runs]\n", argv[0]);
        return 2;
    }
    const std::string voice = argv[2];
    const int runs = argc > 3 ? std::max(3, std::atoi(argv[3])) : 3;
    std::ifstream in(argv[1]);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (Words(line) >= 3) lines.push_back(line);
    if (lines.size() < 40) {
        std::fprintf(stderr, "the transcript has fewer than 40 sentences\n");
        return 1;
    }
    std::vector<std::u16string> sentences; // 40, spread evenly over the book
    for (size_t i = 0; i < 40; ++i)
        sentences.push_back(Wide(lines[i * lines.size() / 40]));
    const std::u16string longest = Wide(
        *std::max_element(lines.begin(), lines.end(), [](auto& a, auto& b) { return Words(a) < Words(b); }));
    std::u16string slowest;
    for (const std::string& line : lines)
        if (FirstUtterance(Wide(line)) > FirstUtterance(slowest)) slowest = Wide(line);

    pathwend::Synthesizer& flite = pathwend::FliteSynthesizer();
    const pathwend::VoiceParams params{voice};
    const double rate = flite.SampleRate(voice);
    if (rate == 0) {
        std::fprintf(stderr, "%s\n", flite.VoiceProblem(voice).c_str());
        return 1;
    }
    std::vector<double> factors, firsts, wholes, waits, slowFirsts;
    for (int run = 0; run < runs; ++run) {
        int64_t samples = 0;
        const auto t0 = Clock::now();
        for (const std::u16string& s : sentences)
            flite.Synthesize(s, params, [&](std::span<const int16_t> piece) {
                samples += int64_t(piece.size());
                return true;
            });
        factors.push_back(Ms(Clock::now() - t0) / 1000 / (double(samples) / rate));

        const Timing timing = Time(flite, longest, params);
        firsts.push_back(timing.first);
        wholes.push_back(timing.whole);
        waits.push_back(timing.longest);
        slowFirsts.push_back(Time(flite, slowest, params).first);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "Flite %s, %d runs (40 sentences; longest sentence %zu words; longest first utterance %zu):\n",
        voice.c_str(), runs, Words(std::string(longest.begin(), longest.end())), FirstUtterance(slowest));
    Report("real-time factor", factors, "x");
    Report("first samples of the longest", firsts, "ms");
    Report("whole longest sentence", wholes, "ms");
    Report("longest wait within it", waits, "ms");
    Report("first samples, slowest to start", slowFirsts, "ms");
    std::printf("  %-34s %8.1f MB\n", "peak memory (max RSS)", usage.ru_maxrss / 1024.0);
    return 0;
}
