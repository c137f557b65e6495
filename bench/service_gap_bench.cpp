// The gap the speech service engine leaves between two sentences, against the gap the service's
// output module leaves inside one message. bench-service-gap.sh records both and compares.
//   service_gap_bench speak separate|together   speaks two sentences through the service engine,
//                                               as two messages or as one
//   service_gap_bench gap FILE.raw              prints the longest silence, in ms, between the
//                                               first and the last sound of a 16 kHz mono
//                                               s16le recording
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "speech/SpeechService.h"

namespace {

constexpr const char16_t* First = u"<VOICE REQUIRED=\"Name=Microsoft Sam\">The lamp burned low in the hall.</VOICE>";
constexpr const char16_t* Second = u"<VOICE REQUIRED=\"Name=Microsoft Sam\">Nobody came down the stairs.</VOICE>";

int Speak(const std::string& how) {
    auto engine = pathwend::NewSpeechServiceEngine();
    engine->Open();
    if (how == "separate") {
        engine->Speak(First, [] {});
        engine->Speak(Second, [] {});
    } else {
        engine->Speak(std::u16string(First) + u" " + Second, [] {});
    }
    engine->Close();
    return 0;
}

int Gap(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<int16_t> samples;
    int16_t s;
    while (in.read(reinterpret_cast<char*>(&s), sizeof s))
        samples.push_back(s);
    // Loudness in 10 ms windows; a window is silent below -40 dB of full scale.
    constexpr size_t Window = 160;
    std::vector<bool> sound;
    for (size_t i = 0; i + Window <= samples.size(); i += Window) {
        double sum = 0;
        for (size_t j = i; j < i + Window; ++j)
            sum += double(samples[j]) * samples[j];
        sound.push_back(sum / Window > 327.67 * 327.67);
    }
    size_t first = 0, last = sound.size();
    while (first < sound.size() && !sound[first])
        ++first;
    while (last > first && !sound[last - 1])
        --last;
    size_t longest = 0, run = 0;
    for (size_t i = first; i < last; ++i) {
        run = sound[i] ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    std::printf("%zu\n", longest * 10);
    return first < last ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string verb = argc > 1 ? argv[1] : "";
    try {
        if (verb == "speak" && argc == 3) return Speak(argv[2]);
        if (verb == "gap" && argc == 3) return Gap(argv[2]);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::cerr << "usage: service_gap_bench speak separate|together | gap FILE.raw\n";
    return 2;
}
