#pragma once
// A text as an engine says it, kept whole for the tests to measure: its samples, its words and
// each word's range of the SAPI text.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "speech/Synthesizer.h"

namespace pathwend::testing_speech {

struct Spoken {
    std::vector<int16_t> samples;
    std::vector<SpokenWord> words;
    std::vector<std::u16string> texts; // each word's range of the SAPI text
};

inline Spoken Speak(Synthesizer& engine, const std::u16string& sapi, const VoiceParams& voice) {
    Spoken spoken;
    const WordSink words = [&](const SpokenWord& w) {
        spoken.words.push_back(w);
        spoken.texts.push_back(sapi.substr(w.begin, w.end - w.begin));
    };
    engine.Synthesize(
        sapi, voice,
        [&](std::span<const int16_t> s) {
            spoken.samples.insert(spoken.samples.end(), s.begin(), s.end());
            return true;
        },
        &words);
    return spoken;
}

} // namespace pathwend::testing_speech
