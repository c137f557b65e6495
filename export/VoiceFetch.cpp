/*
 * Turns a voice name into one download from an engine's shop, and lists what the shops still have
 * to offer. FetchVoice settles the shop and the full name through ShopOf, then lets the shop
 * drive: the callback it passes polls for a stop signal, draws the progress and answers whether to
 * go on. What has been drawn so far lives in FetchVoice's locals, which the lambdas share by
 * reference.
 */
#include "export/VoiceFetch.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "export/AudioExport.h"
#include "export/common/StopSignals.h"
#include "speech/EngineTable.h"
#include "speech/TextShaping.h"
#include "speech/VoiceFiles.h"

namespace pathwend {
namespace {

// The row whose shop has the voice, and the voice's name with the row's prefix.
std::pair<const EngineRow*, std::string> ShopOf(std::string_view name) {
    // The prefix matches in either ASCII case, yet the name is returned as it was typed.
    const std::string lower = LowerAscii(name);
    const EngineRow* first = nullptr;
    for (const EngineRow& row : EngineTable()) {
        if (!row.shop) continue;
        if (!row.prefix.empty() && lower.starts_with(LowerAscii(row.prefix)))
            return {&row, std::string(name)};
        if (!first) first = &row;
    }
    // No prefix matched. A name that still holds a colon asked for a prefix that no shop has, so
    // it is refused instead of getting the first shop's prefix put before its own.
    if (!first || name.find(':') != std::string_view::npos)
        throw std::runtime_error("No engine offers a voice " + std::string(name) + " to download.");
    return {first, std::string(first->prefix) + std::string(name)};
}

} // namespace

void FetchVoice(std::string_view name, std::ostream& err, bool terminal) {
    const auto [row, named] = ShopOf(name);
    const std::string voice = named; // a lambda below takes it, which it cannot take of a binding
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point drawn{};
    int64_t firstDone = -1; // what the download went on from
    int tenthsSaid = -1;
    size_t lineLength = 0;
    const auto draw = [&](int64_t done, int64_t total) {
        // The first report sets the base, so the status counts this run's bytes alone against the
        // elapsed time: resumed at 400 and now at 1000, it is given 600.
        if (firstDone < 0) firstDone = done;
        const Clock::time_point now = Clock::now();
        // The test on total avoids a division by zero. Of a total of 1000, both 370 and 399 give
        // 3, and 400 gives 4.
        const int tenths = total > 0 ? static_cast<int>(10 * done / total) : 0;
        const bool last = done == total;
        // A terminal is redrawn at most every 200 ms, but the final report always gets through.
        // Elsewhere a line is due when the tenth changes, and starting from -1 lets the first one
        // out.
        if (terminal ? !last && now - drawn < std::chrono::milliseconds(200) : tenths == tenthsSaid) return;
        drawn = now;
        tenthsSaid = tenths;
        std::string line =
            voice + "  " +
            DownloadStatus(done, total, done - firstDone, std::chrono::duration<double>(now - start).count());
        if (!terminal) {
            err << line << '\n' << std::flush;
            return;
        }
        const size_t length = line.size();
        // A carriage return erases nothing, so a shorter line is padded over the old tail: 37
        // characters after 40 get 3 spaces. The length kept is the one before padding.
        if (length < lineLength) line.append(lineLength - length, ' ');
        lineLength = length;
        err << '\r' << line << std::flush;
    };
    {
        // A stop signal only cancels the download, between two pieces of a file: the shop then
        // leaves no file of the voice half-written.
        const StopSignals signals;
        int stopSignal = 0;
        try {
            row->shop->get(voice, [&](int64_t done, int64_t total) {
                // A signal once taken is kept, so any further call refuses too, and the catch
                // below can tell a cancelled download from a failed one.
                if (!stopSignal) stopSignal = signals.Take();
                if (stopSignal) return false;
                draw(done, total);
                return true;
            });
        } catch (const std::runtime_error& error) {
            // Ends the redrawn line so that the error starts on a line of its own; a length of 0
            // means nothing was drawn.
            if (terminal && lineLength) err << '\n';
            if (stopSignal)
                throw ExportInterrupted("Interrupted: the voice " + voice +
                                            " was not installed; what came is kept, and the next --get-voice "
                                            "goes on from there",
                                        stopSignal);
            throw;
        }
        // One that came as the download ended changes nothing: the voice is whole.
        while (signals.Take()) {
        }
    }
    if (terminal && lineLength) err << '\n';
    err << "The voice " << voice << " is installed in " << VoiceFolder() << ".\n" << std::flush;
}

void PrintOfferedVoices(std::ostream& out) {
    for (const EngineRow& row : EngineTable()) {
        if (!row.shop) continue;
        // Rows without a shop are skipped before this, so no synthesizer is asked for on their
        // behalf.
        const std::string engine(row.synthesizer().EngineName());
        for (const OfferedVoice& voice : row.shop->offered(false))
            if (!voice.installed)
                out << voice.name << '\t' << engine << '\t' << voice.label
                    << " (not installed: pathwend-export --get-voice " << voice.name << ")\n";
    }
}

} // namespace pathwend
