#include <stdexcept>
#include <string>
#include <string_view>

#include "speech/AudioOutput.h"

namespace pathwend {
namespace {

constexpr std::string_view NoOutput = "No sound output for speech: ";

// "No sound output for speech: ALSA: ..." without its head, to be joined with the other cause.
std::string Cause(const std::runtime_error& e) {
    std::string_view what = e.what();
    if (what.starts_with(NoOutput)) what.remove_prefix(NoOutput.size());
    return std::string(what);
}

} // namespace

std::unique_ptr<AudioOutput> OpenSystemAudioOutput(int sampleRate, std::stop_token stop) {
    std::string pulseCause;
    try {
        return OpenPulseAudioOutput(sampleRate, stop);
    } catch (const std::runtime_error& e) {
        pulseCause = Cause(e);
    }
    // Asked to stop while the server did not answer: the server is there but stuck, and ALSA's
    // default device may well lead to that same server.
    if (stop.stop_requested()) throw std::runtime_error(std::string(NoOutput) + pulseCause);
    try {
        return OpenAlsaAudioOutput(sampleRate);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string(NoOutput) + pulseCause + "; " + Cause(e));
    }
}

void WriteAll(AudioOutput& output, std::span<const int16_t> samples, std::stop_token stop) {
    while (!samples.empty() && !stop.stop_requested()) {
        const size_t taken = output.WriteSome(samples);
        samples = samples.subspan(taken);
        if (taken == 0) output.WaitForRoom(stop);
    }
}

} // namespace pathwend
