#pragma once
// A spoken chapter made ready for listening as audiobook stores ask: even loudness, peaks kept
// well below full scale, and set pauses at its start and end.
#include <cstdint>
#include <span>
#include <vector>

namespace pathwend {

// What the rules ask of every chapter file (dBFS; seconds).
inline constexpr double TargetRmsDb = -21.0;      // the whole file's RMS, pauses included
inline constexpr double LimitDb = -5.5;           // the limiter's ceiling for any sample
inline constexpr double HeadSilenceSeconds = 0.75; // before the first sound
inline constexpr double TailSilenceSeconds = 1.5;  // after the last one

struct MasteredChapter {
    std::vector<int16_t> samples;
    // Where the spoken samples now lie: spoken sample i is mastered sample i + shift (negative
    // when the voice's own lead-in was longer than the head pause).
    int64_t shift = 0;
    // The gain before the limiter (dB).
    double gainDb = 0;
};

// Trims the voice's own silence at both ends, brings the RMS near TargetRmsDb through a gain and
// FFmpeg's look-ahead limiter (so the peaks stay at LimitDb instead of clipping; the limiter may
// take up to 0.75 dB of the level), and puts HeadSilenceSeconds and TailSilenceSeconds of
// digital silence around it. Samples of the spoken audio that are silent stay silent. Throws
// std::runtime_error when FFmpeg's filters cannot be set up. The mastered samples take the place
// of spoken's, in its memory.
MasteredChapter MasterChapter(std::vector<int16_t> spoken, int sampleRate);

// The RMS of samples in dBFS (-inf for silence).
double RmsDb(std::span<const int16_t> samples);

} // namespace pathwend
