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

std::unique_ptr<AudioOutput> OpenSystemAudioOutput(int sampleRate) {
    std::string pulseCause;
    try {
        return OpenPulseAudioOutput(sampleRate);
    } catch (const std::runtime_error& e) {
        pulseCause = Cause(e);
    }
    try {
        return OpenAlsaAudioOutput(sampleRate);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string(NoOutput) + pulseCause + "; " + Cause(e));
    }
}

} // namespace pathwend
