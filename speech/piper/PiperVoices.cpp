/*
 * Holds a fixed table of voices and tells from file names alone which voices a folder has. The
 * folder scan and the download code both build their paths with PiperModelPath and
 * PiperConfigPath, so they agree on where a voice lies. Nothing is cached: each call scans the
 * folder or reads the environment anew.
 */
#include "speech/piper/PiperVoices.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>

#include "speech/TextShaping.h"

namespace pathwend {
namespace {

// The narrator's default is the first installed by its place: the voice a speech recogniser gets
// fewest of the book's words wrong with (bench/bench-intelligibility.sh). The dialogue's default is
// a voice of the other sex where one is installed (Voices.h).
constexpr std::string_view PiperSource = "the model hub";
constexpr PiperKnownVoice Known[] = {
    {{"en_US-ljspeech-medium", "English (America), female, natural", PiperSource, 1, 3, "female"},
     "en/en_US/ljspeech/medium",
     "English (United States)",
     "medium"},
    {{"en_US-john-medium", "English (America), male, natural", PiperSource, 2, 1, "male"},
     "en/en_US/john/medium",
     "English (United States)",
     "medium"},
    {{"en_GB-cori-high", "English (Britain), female, natural", PiperSource, 3, 2, "female"},
     "en/en_GB/cori/high",
     "English (Great Britain)",
     "high"},
};

// The error_code overload turns a missing or unreadable path into false instead of an exception; a
// symbolic link counts as what it points to.
bool IsFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

std::span<const PiperKnownVoice> PiperKnownVoices() {
    return Known;
}

// Both sides are lowered, so "EN_us-John-Medium" finds "en_US-john-medium". The pointer leads into
// the static table and stays valid.
const PiperKnownVoice* FindPiperKnownVoice(std::string_view name) {
    const std::string lower = LowerAscii(name);
    for (const PiperKnownVoice& known : Known)
        if (LowerAscii(known.voice.name) == lower) return &known;
    return nullptr;
}

std::string PiperModelPath(const std::string& folder, std::string_view name) {
    return folder + "/" + std::string(name) + ".onnx";
}

std::string PiperConfigPath(const std::string& folder, std::string_view name) {
    return PiperModelPath(folder, name) + ".json";
}

std::vector<std::string> InstalledPiperVoices(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // A missing folder sets error, so the list comes back empty; an error on the way ends the scan
    // with the names found so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string file = it->path().filename().string();
        constexpr std::string_view suffix = ".onnx";
        // "en_US-john-medium.onnx.json" fails the suffix test, and a file named just ".onnx" would
        // leave an empty name.
        if (file.size() <= suffix.size() || !file.ends_with(suffix)) continue;
        const std::string name = file.substr(0, file.size() - suffix.size());
        if (IsFile(it->path()) && IsFile(PiperConfigPath(folder, name))) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string HubEndpoint() {
    // A variable set to an empty string counts as unset.
    const char* endpoint = std::getenv("HF_ENDPOINT");
    std::string address = endpoint && endpoint[0] ? endpoint : std::string(DefaultHubEndpoint);
    while (address.ends_with('/'))
        address.pop_back();
    return address;
}

} // namespace pathwend
