#pragma once
// Measurements of mono 16-bit speech for the engines' tests: loudness, pitch, where sound starts
// and how long a silence lasts. Any engine's samples at any rate.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace pathwend::signal {

// Root mean square of the samples.
inline double Rms(std::span<const int16_t> s) {
    if (s.empty()) return 0;
    double sum = 0;
    for (int16_t x : s)
        sum += double(x) * x;
    return std::sqrt(sum / double(s.size()));
}

// Frames of 10 ms, each with its RMS.
inline std::vector<double> FrameRms(std::span<const int16_t> s, int rate) {
    const size_t frame = static_cast<size_t>(rate / 100);
    std::vector<double> rms;
    for (size_t at = 0; at + frame <= s.size(); at += frame)
        rms.push_back(Rms(s.subspan(at, frame)));
    return rms;
}

// The median f0 (Hz) of the voiced 40 ms frames (normalised autocorrelation peak above 0.5,
// searched between 60 and 500 Hz, loud frames only); 0 when none is voiced.
inline double MedianF0(std::span<const int16_t> s, int rate) {
    const size_t frame = static_cast<size_t>(rate / 25), hop = static_cast<size_t>(rate / 100);
    const size_t minLag = static_cast<size_t>(rate / 500), maxLag = static_cast<size_t>(rate / 60);
    const double loud = Rms(s) * 0.5;
    std::vector<double> f0s;
    for (size_t at = 0; at + frame + maxLag <= s.size(); at += hop) {
        if (Rms(s.subspan(at, frame)) < loud) continue;
        double energy = 0;
        for (size_t i = 0; i < frame; ++i)
            energy += double(s[at + i]) * s[at + i];
        double best = 0;
        size_t bestLag = 0;
        for (size_t lag = minLag; lag <= maxLag; ++lag) {
            double r = 0, lagged = 0;
            for (size_t i = 0; i < frame; ++i) {
                r += double(s[at + i]) * s[at + i + lag];
                lagged += double(s[at + i + lag]) * s[at + i + lag];
            }
            const double c = r / std::sqrt(energy * lagged + 1e-9);
            if (c > best) best = c, bestLag = lag;
        }
        if (best > 0.5 && bestLag > 0) f0s.push_back(double(rate) / double(bestLag));
    }
    if (f0s.empty()) return 0;
    std::nth_element(f0s.begin(), f0s.begin() + f0s.size() / 2, f0s.end());
    return f0s[f0s.size() / 2];
}

// The first sample, at or after from, of a 10 ms frame louder than threshold (RMS); -1 if none.
inline int64_t Onset(std::span<const int16_t> s, int rate, int64_t from, double threshold) {
    const size_t frame = static_cast<size_t>(rate / 100);
    for (size_t at = static_cast<size_t>(std::max<int64_t>(from, 0)); at + frame <= s.size(); at += frame)
        if (Rms(s.subspan(at, frame)) > threshold) return static_cast<int64_t>(at);
    return -1;
}

// The longest run of samples whose magnitude stays at or below quiet, within [from, to).
inline int64_t LongestSilence(std::span<const int16_t> s, int64_t from, int64_t to, int quiet = 0) {
    int64_t longest = 0, run = 0;
    for (int64_t i = std::max<int64_t>(from, 0); i < std::min<int64_t>(to, int64_t(s.size())); ++i) {
        run = std::abs(int(s[size_t(i)])) <= quiet ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

} // namespace pathwend::signal
