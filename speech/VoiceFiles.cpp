#include "speech/VoiceFiles.h"

#include <cstdlib>
#include <mutex>

namespace pathwend {
namespace {

std::mutex& FilesMutex() {
    static std::mutex m;
    return m;
}
VoiceFiles& Files() {
    static VoiceFiles files;
    return files;
}

} // namespace

void SetVoiceFiles(const VoiceFiles& files) {
    std::lock_guard lock(FilesMutex());
    Files() = files;
}

VoiceFiles CurrentVoiceFiles() {
    std::lock_guard lock(FilesMutex());
    return Files();
}

std::string DefaultVoiceFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return std::string(data) + "/pathwend/voices";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : "") + "/.local/share/pathwend/voices";
}

std::string VoiceFolder() {
    std::string folder = CurrentVoiceFiles().folder;
    return folder.empty() ? DefaultVoiceFolder() : folder;
}

} // namespace pathwend
