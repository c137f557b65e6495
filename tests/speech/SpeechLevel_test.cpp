// The active speech level: the loudness of the voice while it sounds, pauses left out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "speech/SpeechLevel.h"

namespace pathwend {
namespace {

constexpr int Rate = 16000;

// A 200 Hz tone of the given peak for ms, then quiet for pauseMs, repeated times.
std::vector<int16_t> Tone(double peak, int ms, int pauseMs, int times) {
    std::vector<int16_t> s;
    for (int t = 0; t < times; ++t) {
        for (int i = 0; i < Rate * ms / 1000; ++i)
            s.push_back(static_cast<int16_t>(std::lround(peak * std::sin(2 * M_PI * 200 * i / Rate))));
        s.insert(s.end(), static_cast<size_t>(Rate * pauseMs / 1000), 0);
    }
    return s;
}

TEST(ActiveSpeechLevel, IsTheLevelWhileTheVoiceSoundsWhateverItsPauses) {
    const struct {
        const char* name;
        std::vector<int16_t> samples;
        double level;
    } cases[] = {
        {"a full-scale tone", Tone(32767, 2000, 0, 1), -3.0},
        {"a tone 20 dB down", Tone(3277, 2000, 0, 1), -23.0},
        {"the same in bursts with long pauses", Tone(3277, 400, 1500, 5), -23.0},
        {"a tone under the floor of -60 dB", Tone(20, 2000, 0, 1), -100.0},
        {"silence", std::vector<int16_t>(Rate, 0), -100.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ActiveSpeechLevel(c.samples, Rate), c.level, 0.3) << c.name;
}

} // namespace
} // namespace pathwend
