// The voice component against the espeak-ng program, heard on a PulseAudio sink's monitor:
// first audible sample of a sentence, the time to speak a paragraph sentence by sentence against
// espeak-ng speaking it in one go, and the CPU the component uses while speaking and idle.
// Run by bench/bench-speech.sh, which provides a private server with a null sink.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/SpeechBench.h"
#include "speech/SpeechLib_TLB.h"
#include "tests/e2e/SinkMonitor.h"

namespace {

using namespace pathwend::bench;

using Clock = std::chrono::steady_clock;
using pathwend::TSpVoice;

// User plus system time used so far, in ms: 1 s and 300000 us in all give 1300. The total only
// grows, so callers subtract an earlier reading. RUSAGE_SELF covers every thread of this process,
// RUSAGE_CHILDREN only children that have ended and been waited for.
double CpuMs(int who) {
    rusage u{};
    getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    try {
        pathwend::e2e::SinkMonitor monitor;
        TSpVoice voice;
        voice.OnWaiting = [] {};
        voice.Loaded();

        std::vector<double> oursFirst, theirsFirst, oursTotal, theirsTotal, oursReturn, theirsReturn;
        double speakingCpu = 0, speakingWall = 0, theirCpu = 0;
        std::string whole;
        // Joined with single spaces, so espeak-ng gets the same sentences in one call that the
        // voice gets one by one.
        for (const char* s : Paragraph)
            whole += std::string(whole.empty() ? "" : " ") + s;

        for (int run = 0; run < runs; ++run) {
            // Silence has to come before each t0, or the tail of the previous speech would count
            // as the first loud sample after it.
            monitor.WaitForQuiet();
            auto t0 = Clock::now();
            RunEspeak(Paragraph[0]);
            theirsFirst.push_back(Ms(monitor.FirstLoudAfter(t0) - t0));

            monitor.WaitForQuiet();
            t0 = Clock::now();
            voice.Speak(AsSapi(Paragraph[0]), pathwend::SVSFIsXML);
            oursFirst.push_back(Ms(monitor.FirstLoudAfter(t0) - t0));

            monitor.WaitForQuiet();
            double childCpu = CpuMs(RUSAGE_CHILDREN);
            t0 = Clock::now();
            RunEspeak(whole);
            // Taken before the wait for quiet, so the time to return leaves that wait out.
            // LastLoud is read after it, since sound may still be playing when the call returns.
            auto returned = Clock::now();
            monitor.WaitForQuiet();
            theirsReturn.push_back(Ms(returned - t0));
            theirsTotal.push_back(Ms(monitor.LastLoud() - t0));
            theirCpu += CpuMs(RUSAGE_CHILDREN) - childCpu;

            monitor.WaitForQuiet();
            // The monitor's reader uses CPU in this same process, so its share is taken off both
            // readings.
            double cpu = CpuMs(RUSAGE_SELF) - monitor.ReaderCpuMs();
            t0 = Clock::now();
            for (const char* s : Paragraph)
                voice.Speak(AsSapi(s), pathwend::SVSFIsXML);
            returned = Clock::now();
            // Read before the wait for quiet, so CPU and wall time cover the same stretch, from
            // the first Speak to the return of the last.
            speakingCpu += CpuMs(RUSAGE_SELF) - monitor.ReaderCpuMs() - cpu;
            speakingWall += Ms(returned - t0);
            monitor.WaitForQuiet();
            oursReturn.push_back(Ms(returned - t0));
            oursTotal.push_back(Ms(monitor.LastLoud() - t0));
        }

        // The voice is still loaded here and the last run ended in silence, so these three seconds
        // measure the connected but idle component. 30 ms used would print as 1.00%.
        double idleCpu = CpuMs(RUSAGE_SELF) - monitor.ReaderCpuMs();
        auto idleStart = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        idleCpu = CpuMs(RUSAGE_SELF) - monitor.ReaderCpuMs() - idleCpu;
        double idleWall = Ms(Clock::now() - idleStart);

        const double first = Median(oursFirst), firstTheirs = Median(theirsFirst);
        // The verdict rests on the times to return. The times to the last audible sample are
        // printed but decide nothing.
        const double total = Median(oursReturn), totalTheirs = Median(theirsReturn);
        std::printf("runs: %d (medians)\n", runs);
        std::printf(
            "first audible sample: TSpVoice::Speak %.0f ms, espeak-ng %.0f ms, ratio %.2f (target <= 1.2)\n",
            first, firstTheirs, first / firstTheirs);
        std::printf("paragraph of 5 sentences, start to return: TSpVoice %.0f ms (one Speak per sentence), "
                    "espeak-ng %.0f ms (one call), ratio %.2f (target <= 1.15)\n",
                    total, totalTheirs, total / totalTheirs);
        std::printf(
            "paragraph, start to last audible sample: TSpVoice %.0f ms, espeak-ng %.0f ms, ratio %.2f\n",
            Median(oursTotal), Median(theirsTotal), Median(oursTotal) / Median(theirsTotal));
        // These are sums over the runs, not medians: 400 ms of CPU in 50000 ms over 5 runs prints
        // 0.8%, 80 ms in 10000 ms.
        std::printf("CPU while speaking: TSpVoice %.1f%% of one core (%.0f ms in %.0f ms), espeak-ng process "
                    "%.0f ms\n",
                    100 * speakingCpu / speakingWall, speakingCpu / runs, speakingWall / runs,
                    theirCpu / runs);
        std::printf("CPU while idle (connected, nothing to say): %.2f%% of one core\n",
                    100 * idleCpu / idleWall);
        // Both ratios must hold: 1.10 for the first sample with 1.20 for the paragraph exits with
        // 1. An exception exits with 2, so a script can tell a missed target from a failed run.
        return first / firstTheirs <= 1.2 && total / totalTheirs <= 1.15 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "speech_bench: %s\n", e.what());
        return 2;
    }
}
