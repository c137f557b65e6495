#pragma once
// How loud speech is heard: its active speech level, the mean power of the stretches where the
// voice sounds (in the manner of ITU-T P.56: the pauses between words and sentences left out), so
// that a voice that pauses longer is not judged quieter.
#include <cstdint>
#include <span>

namespace pathwend {

// The active speech level of mono 16-bit samples at sampleRate, in dB relative to full scale
// (a full-scale sine wave is -3 dB): the mean power of the 10 ms frames louder than -60 dB that lie
// within 200 ms of one louder than 15.9 dB below the mean of those; -100 for samples with no such
// frame.
double ActiveSpeechLevel(std::span<const int16_t> samples, int sampleRate);

} // namespace pathwend
