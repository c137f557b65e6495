/*
 * Keeps one process-wide VoiceFiles record behind a mutex and works out the voice folder from it
 * or from the environment; the two text functions use no shared state.
 */
#include "speech/VoiceFiles.h"

#include <cstdio>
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

// Returns a copy made under the lock, so a later SetVoiceFiles does not alter what the caller
// holds.
VoiceFiles CurrentVoiceFiles() {
    std::lock_guard lock(FilesMutex());
    return Files();
}

std::string DefaultVoiceFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored and HOME is used.
    if (data && data[0] == '/') return std::string(data) + "/pathwend/voices";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : "") + "/.local/share/pathwend/voices";
}

std::string VoiceFolder() {
    std::string folder = CurrentVoiceFiles().folder;
    return folder.empty() ? DefaultVoiceFolder() : folder;
}

std::string FileSizeText(int64_t bytes) {
    if (bytes < 1000) return std::to_string(bytes) + " bytes";
    // From 999,950 on, one decimal of kB would round to 1000.0, so the size reads 1.0 MB.
    const bool mega = bytes >= 999'950;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", static_cast<double>(bytes) / (mega ? 1e6 : 1e3),
                  mega ? "MB" : "kB");
    return text;
}

std::string DownloadStatus(int64_t done, int64_t total, int64_t fetched, double seconds) {
    const int percent = total > 0 ? static_cast<int>(100 * done / total) : 0;
    // With 50 MB left and 10 MB fetched in 13 seconds this gives 65, shown as 1:05; -1 leaves the
    // question mark.
    const long left = fetched > 0 && seconds > 0 ? static_cast<long>((total - done) * seconds / fetched) : -1;
    char time[32] = "?";
    if (left >= 3600)
        std::snprintf(time, sizeof time, "%ld:%02ld:%02ld", left / 3600, left / 60 % 60, left % 60);
    else if (left >= 0)
        std::snprintf(time, sizeof time, "%ld:%02ld", left / 60, left % 60);
    char text[160];
    std::snprintf(text, sizeof text, "%s of %s  %3d%%  %s left", FileSizeText(done).c_str(),
                  FileSizeText(total).c_str(), percent, time);
    return text;
}

} // namespace pathwend
