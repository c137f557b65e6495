// Festival's HTS voice on the book's sentences, without a sound device.
//   festival_synth_bench <transcript> [runs]
// The transcript is pathwend-export --transcript's output, one sentence of SAPI XML a line; 40
// sentences of the story are spoken. Prints the time to the first sample of the first sentence
// (Festival starting and loading its voice), then per run the real-time factor of the 40
// sentences and the time to the first sample of the longest of them, and their median and range;
// and a hash of every sample, which must be the same in every run and every process.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "SpeechBench.h"
#include "speech/festival/FestivalSynth.h"

namespace {

using Clock = std::chrono::steady_clock;

std::u16string Utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Sentences of the story (past the front matter), long enough to be real sentences.
std::vector<std::u16string> Sentences(const char* transcript) {
    std::ifstream in(transcript);
    std::vector<std::u16string> sentences;
    int line = 0;
    for (std::string text; sentences.size() < 40 && std::getline(in, text);)
        if (++line > 30 && text.size() > 80) sentences.push_back(Utf16(text));
    return sentences;
}

struct Spoken {
    double firstSampleMs = -1;
    size_t samples = 0;
    uint64_t hash = 1469598103934665603ULL;
};

Spoken Speak(const std::u16string& sapi) {
    Spoken spoken;
    const auto start = Clock::now();
    pathwend::FestivalSynthesizer().Synthesize(sapi, {}, [&](std::span<const int16_t> s) {
        if (spoken.firstSampleMs < 0) spoken.firstSampleMs = pathwend::bench::Ms(Clock::now() - start);
        spoken.samples += s.size();
        for (int16_t x : s)
            spoken.hash = (spoken.hash ^ uint16_t(x)) * 1099511628211ULL;
        return true;
    });
    return spoken;
}

void Report(const char* what, std::vector<double> values, const char* unit) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::printf("%-34s median %8.3f %s  range %.3f..%.3f\n", what, pathwend::bench::Median(values), unit,
                *low, *high);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <transcript> [runs]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::max(3, std::atoi(argv[2])) : 3;
    const std::vector<std::u16string> sentences = Sentences(argv[1]);
    if (sentences.size() < 40) {
        std::fprintf(stderr, "the transcript has too few sentences\n");
        return 1;
    }
    const auto longest = std::max_element(sentences.begin(), sentences.end(),
                                          [](const auto& a, const auto& b) { return a.size() < b.size(); });
    const int rate = pathwend::FestivalSynthesizer().SampleRate("cmu_us_slt_arctic_hts");
    std::printf("first sample, Festival starting:  %.1f ms\n", Speak(sentences.front()).firstSampleMs);

    std::vector<double> factors, firstSamples;
    uint64_t firstHash = 0;
    bool same = true;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        size_t samples = 0;
        uint64_t hash = 0;
        for (const std::u16string& sentence : sentences) {
            const Spoken spoken = Speak(sentence);
            samples += spoken.samples;
            hash = hash * 31 + spoken.hash;
        }
        const double seconds = pathwend::bench::Ms(Clock::now() - start) / 1000;
        factors.push_back(seconds / (double(samples) / rate));
        firstSamples.push_back(Speak(*longest).firstSampleMs);
        if (run == 0) firstHash = hash;
        same = same && hash == firstHash;
        if (run == 0)
            std::printf("40 sentences: %.1f s of speech; longest %zu characters\n", double(samples) / rate,
                        longest->size());
    }
    Report("real-time factor (40 sentences)", factors, "");
    Report("first sample, longest sentence", firstSamples, "ms");
    std::printf("samples hash %016llx, %s in every run\n", static_cast<unsigned long long>(firstHash),
                same ? "the same" : "NOT the same");
    return same ? 0 : 1;
}
