// Festival's memory over the book, without a sound device and as fast as the voice goes: its HTS
// voice says the book's sentences one after another, each as one text (the window gives it only
// quoted speech, here it says them all), and the process's resident set is printed after every
// tenth, with the longest sentence said so far. What minutes of reading reach at the book's long
// sentences, this reaches in seconds of synthesis.
//   festival_memory_bench <transcript> [sentences]
// The transcript is pathwend-export --transcript's output, one sentence of SAPI XML a line; the
// first 400 sentences are said unless told otherwise. Reports the resident set after the first
// sentence, its highest, the last, and the growth from the first tenth of the sentences to the end.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "speech/festival/FestivalSynth.h"

namespace {

std::u16string Utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <transcript> [sentences]\n", argv[0]);
        return 2;
    }
    const size_t wanted = argc > 2 ? static_cast<size_t>(std::max(10, std::atoi(argv[2]))) : 400;
    std::ifstream in(argv[1]);
    std::vector<std::u16string> sentences;
    for (std::string text; sentences.size() < wanted && std::getline(in, text);)
        if (!text.empty()) sentences.push_back(Utf16(text));
    if (sentences.size() < 10) {
        std::fprintf(stderr, "the transcript has too few sentences\n");
        return 1;
    }
    pathwend::Synthesizer& festival = pathwend::FestivalSynthesizer();
    std::vector<long> resident;
    size_t longest = 0, samples = 0;
    for (size_t i = 0; i < sentences.size(); ++i) {
        festival.Synthesize(sentences[i], {}, [&](std::span<const int16_t> s) {
            samples += s.size();
            return true;
        });
        longest = std::max(longest, sentences[i].size());
        resident.push_back(ResidentKb());
        if (i == 0 || (i + 1) % 10 == 0 || i + 1 == sentences.size())
            std::printf("sentence %4zu  longest so far %4zu characters  RSS %7ld KB\n", i + 1, longest,
                        resident.back());
    }
    const long first = resident.front();
    const long atTenth = resident[sentences.size() / 10];
    const long last = resident.back();
    const long highest = *std::max_element(resident.begin(), resident.end());
    std::printf("%zu sentences, %.1f min of speech\n", sentences.size(),
                double(samples) / festival.SampleRate("") / 60);
    std::printf("RSS after the first sentence %ld KB, highest %ld KB, last %ld KB\n", first, highest, last);
    std::printf("growth from sentence %zu to the end: %ld KB\n", sentences.size() / 10 + 1, last - atTenth);
    return 0;
}
