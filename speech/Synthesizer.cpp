/*
 * Holds the process-wide choice about synthesis memory and the default voice queries of
 * Synthesizer, which are built on the engine's own Voices, VoiceProblem and SampleRate.
 */
#include "speech/Synthesizer.h"

#include <algorithm>
#include <atomic>

#include "speech/TextShaping.h"

namespace pathwend {

namespace {
std::atomic<bool> keepMemory{false};
} // namespace

void KeepSynthesisMemory(bool keep) {
    keepMemory = keep;
}

bool KeepsSynthesisMemory() {
    return keepMemory;
}

VoiceCheck Synthesizer::CheckVoice(std::string_view voice) {
    const std::string lower = LowerAscii(voice);
    // The listed name is compared as it stands, so a name with capitals would not match the
    // lowered one.
    for (const SynthesizerVoice& known : Voices(false))
        if (known.name == lower) return {lower, {}};
    std::string problem = VoiceProblem(lower);
    if (problem.empty()) problem = std::string(EngineName()) + " has no voice of that name";
    return {{}, problem};
}

int Synthesizer::HighestSampleRate() {
    int rate = 0;
    for (const SynthesizerVoice& voice : Voices(false))
        rate = std::max(rate, SampleRate(voice.name));
    return rate;
}

} // namespace pathwend
