// A chapter's samples mastered to the audiobook loudness rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "export/chapters/Mastering.h"

namespace pathwend {
namespace {

namespace fs = std::filesystem;

void WriteRaw(const fs::path& path, std::span<const int16_t> samples) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size_bytes()));
}

std::vector<int16_t> ReadRaw(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<int16_t> samples(fs::file_size(path) / sizeof(int16_t));
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(int16_t)));
    return samples;
}

// A voice's chapter: lead-in and trailing silence around bursts of a tone with loud peaks.
std::vector<int16_t> SpeechLikeChapter(int rate, double leadSeconds, double amplitude) {
    std::vector<int16_t> samples(static_cast<size_t>(leadSeconds * rate), 0);
    for (int burst = 0; burst < 6; ++burst) {
        for (int i = 0; i < rate / 2; ++i) {
            const double peak = i % 997 == 0 ? 1.0 : 0.3; // rare clicks at full scale
            samples.push_back(static_cast<int16_t>(amplitude * peak * 32767 * std::sin(i * 0.07)));
        }
        samples.insert(samples.end(), static_cast<size_t>(rate / 4), 0);
    }
    samples.insert(samples.end(), static_cast<size_t>(3 * rate), 0);
    return samples;
}

TEST(MasterChapter, EvenLoudnessPeaksBelowTheLimitAndSetPauses) {
    constexpr int rate = 22050;
    const struct {
        const char* label;
        double leadSeconds, amplitude;
    } cases[] = {
        {"quiet, long lead-in", 2.0, 0.05},
        {"loud, no lead-in", 0.0, 1.0},
        {"middling", 0.3, 0.4},
    };
    for (const auto& c : cases) {
        const std::vector<int16_t> spoken = SpeechLikeChapter(rate, c.leadSeconds, c.amplitude);
        const MasteredChapter mastered = MasterChapter(spoken, rate); // a copy: spoken is compared below
        const std::vector<int16_t>& out = mastered.samples;
        // Near the target, and where the stores' rules want it whatever the limiter took.
        EXPECT_NEAR(RmsDb(out), TargetRmsDb, 1.0) << c.label;
        EXPECT_GE(RmsDb(out), -23.0) << c.label;
        EXPECT_LE(RmsDb(out), -18.0) << c.label;
        int peak = 0;
        for (int16_t s : out)
            peak = std::max(peak, std::abs(int(s)));
        EXPECT_LE(20 * std::log10(peak / 32768.0), LimitDb + 0.1) << c.label;
        const auto loud = [](int16_t s) { return s != 0; };
        const size_t first = std::find_if(out.begin(), out.end(), loud) - out.begin();
        const size_t last = out.rend() - std::find_if(out.rbegin(), out.rend(), loud);
        EXPECT_NEAR(first / double(rate), HeadSilenceSeconds, 0.01) << c.label;
        EXPECT_NEAR((out.size() - last) / double(rate), TailSilenceSeconds, 0.3) << c.label; // the bursts end quietly
        // The first sound moved by the shift.
        const size_t spokenFirst = std::find_if(spoken.begin(), spoken.end(), loud) - spoken.begin();
        EXPECT_EQ(static_cast<int64_t>(spokenFirst) + mastered.shift, static_cast<int64_t>(first)) << c.label;
    }
    // Silence stays silence, with the pauses around it.
    const MasteredChapter silent = MasterChapter(std::vector<int16_t>(rate, 0), rate);
    EXPECT_TRUE(std::all_of(silent.samples.begin(), silent.samples.end(), [](int16_t s) { return s == 0; }));
    EXPECT_NEAR(silent.samples.size() / double(rate), HeadSilenceSeconds + TailSilenceSeconds, 0.001);
}

// The limiter runs only around the peaks; elsewhere it would hand the samples back unchanged.
// So the chapter must sound as FFmpeg's limiter run over the whole voice makes it (to the
// rounding of a sample), with peaks close together and far apart.
TEST(MasterChapter, SoundsAsTheLimiterRunOverTheWholeVoice) {
    constexpr int rate = 22050;
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    std::vector<int16_t> sparse;
    for (int i = 0; i < 8 * rate; ++i) // a loud peak every 0.6 s, some between two pauses
        sparse.push_back(static_cast<int16_t>((i % 13230 < 80 ? 30000 : 5000) * std::sin(i * 0.05) *
                                              (i % 44100 < 33075 ? 1 : 0)));
    const std::vector<int16_t> dense = SpeechLikeChapter(rate, 0, 1.0);
    const fs::path dir = fs::temp_directory_path() / ("pathwend-master-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const std::vector<int16_t>* voice : {&std::as_const(sparse), &dense}) {
        const MasteredChapter mastered = MasterChapter(*voice, rate);
        const auto loud = [](int16_t s) { return std::abs(int(s)) > 16; };
        const auto first = std::find_if(voice->begin(), voice->end(), loud);
        const auto last = std::find_if(voice->rbegin(), voice->rend(), loud).base();
        WriteRaw(dir / "in.raw", std::span<const int16_t>(&*first, static_cast<size_t>(last - first)));
        const std::string command =
            "ffmpeg -v error -y -f s16le -ar " + std::to_string(rate) + " -ac 1 -i " + (dir / "in.raw").string() +
            " -af volume=" + std::to_string(mastered.gainDb) + "dB:precision=float,alimiter=limit=" +
            std::to_string(std::pow(10, LimitDb / 20)) + ":attack=5:release=50:level=0:latency=1 -f s16le " +
            (dir / "out.raw").string();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<int16_t> whole = ReadRaw(dir / "out.raw");
        const size_t at = static_cast<size_t>((first - voice->begin()) + mastered.shift);
        ASSERT_EQ(whole.size(), static_cast<size_t>(last - first));
        ASSERT_LE(at + whole.size(), mastered.samples.size());
        int worst = 0;
        for (size_t i = 0; i < whole.size(); ++i)
            worst = std::max(worst, std::abs(int(whole[i]) - mastered.samples[at + i]));
        EXPECT_LE(worst, 1) << (voice == &sparse ? "sparse peaks" : "dense peaks");
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace pathwend
