#include "speech/SpeechLevel.h"

#include <cmath>
#include <vector>

namespace pathwend {

double ActiveSpeechLevel(std::span<const int16_t> samples, int sampleRate) {
    constexpr double Silent = 1e-10;  // -100 dB
    constexpr double Sounding = 1e-6; // -60 dB: quieter frames are pauses, whatever the voice
    constexpr double Margin = 0.0257; // 15.9 dB below the level of the sounding frames
    const size_t frame = static_cast<size_t>(std::max(1, sampleRate / 100));
    std::vector<double> powers;
    for (size_t at = 0; at + frame <= samples.size(); at += frame) {
        double sum = 0;
        for (size_t i = at; i < at + frame; ++i)
            sum += double(samples[i]) * samples[i];
        powers.push_back(sum / double(frame) / (32768.0 * 32768.0));
    }
    // A frame above the floor counts while the voice sounds within Hangover frames of it, as
    // P.56's hangover bridges the short dips between sounds.
    constexpr size_t Hangover = 20;
    const auto meanAbove = [&](double threshold) {
        double sum = 0;
        size_t count = 0, lastLoud = 0;
        bool any = false;
        for (size_t i = 0; i < powers.size(); ++i) {
            if (powers[i] > threshold) lastLoud = i, any = true;
            if (any && i - lastLoud <= Hangover && powers[i] > Sounding) sum += powers[i], ++count;
        }
        return count > 0 ? sum / double(count) : 0.0;
    };
    const double sounding = meanAbove(Sounding);
    if (sounding <= 0) return 10 * std::log10(Silent);
    return 10 * std::log10(std::max(Silent, meanAbove(std::max(Sounding, sounding * Margin))));
}

} // namespace pathwend
