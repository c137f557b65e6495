// How the window's engine sounds with each voice, through a private PulseAudio null sink:
//   Read -> first sound    a sentence handed to the engine until its first sound is heard
//   sentence gap           the silence between two sentences handed over one after the other, the
//                          second announced ahead as the window does, against the silence the voice
//                          leaves between the same two sentences in one text (its own pause)
//   Stop -> silence        Cancel in the middle of a sentence until the sink is silent
//   idle CPU               the process's CPU over two seconds with nothing to say
//   reading                with minutes given: the paragraph sentence after sentence for that
//                          long, each announced ahead; the CPU it took and the resident memory
//                          after it, against before it
// Usage: voice_gap_bench VOICE [runs] [minutes]   (bench-voice-gap.sh starts the sink)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bench/SpeechBench.h"
#include "speech/Voices.h"
#include "speech/VoicePlayer.h"
#include "tests/e2e/SinkMonitor.h"

namespace {

using Clock = std::chrono::steady_clock;
using pathwend::bench::AsSapi;
using pathwend::bench::Ms;
using pathwend::bench::Paragraph;
using pathwend::e2e::SinkMonitor;

const std::u16string First = u"<VOICE REQUIRED=\"Name=Microsoft Sam\">The lamp burned low in the hall.</VOICE>";
const std::u16string Second = u"<VOICE REQUIRED=\"Name=Microsoft Sam\">Nobody came down the stairs.</VOICE>";
const std::u16string Long =
    u"<VOICE REQUIRED=\"Name=Microsoft Sam\">The boat rounded to ponderously, her head to the current, and felt "
    u"her way in toward the landing, her paddles barely turning, the water boiling white under her guards.</VOICE>";

// The longest silence between two pieces of speech heard from t0 on.
double LongestGap(SinkMonitor& monitor, Clock::time_point t0, Clock::time_point t1) {
    double longest = 0;
    Clock::time_point last = monitor.FirstLoudAfter(t0);
    for (Clock::time_point at = last; at < t1;) {
        const Clock::time_point next = monitor.FirstLoudAfter(at + std::chrono::milliseconds(5));
        if (next <= at + std::chrono::milliseconds(5)) break; // nothing after it
        longest = std::max(longest, Ms(next - at) - 5);
        at = next;
    }
    return longest;
}

double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3 +
           usage.ru_stime.tv_usec / 1e3;
}

// A line of /proc/self/status in MB: "VmRSS:" the resident memory now, "VmHWM:" its peak.
double ResidentMb(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field)) return std::atof(line.c_str() + std::strlen(field)) / 1024;
    return 0;
}

void Report(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("  %-34s median %6.0f ms  (range %.0f to %.0f)\n", what, values[values.size() / 2], values.front(),
                values.back());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: voice_gap_bench VOICE [runs] [minutes]\n");
        return 2;
    }
    const std::string voiceName = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const double minutes = argc > 3 ? std::atof(argv[3]) : 0;
    try {
        SinkMonitor monitor;
        auto engine = pathwend::NewVoicePlayer();
        engine->Open();
        const pathwend::VoiceParams voice{voiceName, pathwend::DefaultRate, pathwend::DefaultVolume};
        pathwend::WarmUpVoice(voiceName);
        engine->Speak(u"Ready.", [] {}, voice); // the engine and the voice started
        monitor.WaitForQuiet();
        std::vector<double> first, separate, together, stop, idle;
        for (int run = 0; run < runs; ++run) {
            Clock::time_point t0 = Clock::now();
            engine->Prepare(Second, voice);
            engine->Speak(First, [] {}, voice);
            engine->Speak(Second, [] {}, voice);
            monitor.WaitForQuiet();
            first.push_back(Ms(monitor.FirstLoudAfter(t0) - t0));
            separate.push_back(LongestGap(monitor, t0, monitor.LastLoud()));

            t0 = Clock::now();
            engine->Speak(First + u" " + Second, [] {}, voice);
            monitor.WaitForQuiet();
            together.push_back(LongestGap(monitor, t0, monitor.LastLoud()));

            std::thread canceller([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                const Clock::time_point cut = Clock::now();
                engine->Cancel();
                monitor.WaitForQuiet(std::chrono::milliseconds(500));
                stop.push_back(std::max(0.0, Ms(monitor.LastLoud() - cut)));
            });
            engine->Speak(Long, [] {}, voice);
            canceller.join();

            const double cpu = CpuMs() - monitor.ReaderCpuMs();
            std::this_thread::sleep_for(std::chrono::seconds(2));
            idle.push_back(CpuMs() - monitor.ReaderCpuMs() - cpu);
        }
        std::printf("voice %s (%s), %d runs\n", voiceName.c_str(), pathwend::EngineOfVoice(voiceName).c_str(), runs);
        Report("Read -> first sound", first);
        Report("gap, two texts", separate);
        Report("gap, one text (the voice's own)", together);
        Report("Stop -> silence", stop);
        Report("CPU over 2 s idle", idle);
        if (minutes > 0) {
            const double before = ResidentMb("VmRSS:");
            const double cpu = CpuMs() - monitor.ReaderCpuMs();
            const Clock::time_point t0 = Clock::now();
            const auto end = t0 + std::chrono::duration<double, std::ratio<60>>(minutes);
            size_t said = 0;
            for (; Clock::now() < end; ++said) {
                engine->Prepare(AsSapi(Paragraph[(said + 1) % std::size(Paragraph)]), voice);
                engine->Speak(AsSapi(Paragraph[said % std::size(Paragraph)]), [] {}, voice);
            }
            monitor.WaitForQuiet();
            const double used = CpuMs() - monitor.ReaderCpuMs() - cpu;
            std::printf("  reading %g min (%zu sentences): CPU %.0f %% of a core; resident %.0f MB after it, %.0f MB "
                        "before, peak %.0f MB\n",
                        minutes, said, 100 * used / Ms(Clock::now() - t0), ResidentMb("VmRSS:"), before,
                        ResidentMb("VmHWM:"));
        }
        engine->Close();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "voice_gap_bench: %s\n", error.what());
        return 1;
    }
}
