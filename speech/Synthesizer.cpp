#include "speech/Synthesizer.h"

#include <algorithm>
#include <utility>

#include "speech/TextShaping.h"

namespace pathwend {
namespace {

thread_local std::stop_token currentStop;

} // namespace

SynthesisStop::SynthesisStop(std::stop_token stop) : outer_(std::exchange(currentStop, std::move(stop))) {}

SynthesisStop::~SynthesisStop() {
    currentStop = std::move(outer_);
}

std::stop_token SynthesisStop::Current() {
    return currentStop;
}

VoiceCheck Synthesizer::CheckVoice(std::string_view voice) {
    const std::string lower = LowerAscii(voice);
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
