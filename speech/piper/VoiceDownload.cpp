#include "speech/piper/VoiceDownload.h"

#include <stdexcept>

namespace pathwend {
namespace {

std::vector<OfferedVoice> Offered(bool) {
    return {};
}
void Get(std::string_view, const DownloadProgress&) {
    throw std::runtime_error("Downloading voices is not possible yet.");
}

} // namespace

const VoiceShop& PiperShop() {
    static const VoiceShop shop{Offered, Get};
    return shop;
}

} // namespace pathwend
