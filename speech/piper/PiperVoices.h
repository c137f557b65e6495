#pragma once
// The Piper voices this reader knows, where the model hub keeps them, and which are installed: a
// voice is the model NAME.onnx with its configuration NAME.onnx.json in the voice folder
// (VoiceFiles.h), as the hub's rhasspy/piper-voices names them ("en_US-ljspeech-medium").
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "speech/EngineTable.h"

namespace pathwend {

inline constexpr std::string_view PiperPrefix = "piper:";
// The model hub's repository of the voices, and the hub's address unless HF_ENDPOINT names another.
inline constexpr std::string_view PiperHubRepository = "rhasspy/piper-voices";
inline constexpr std::string_view DefaultHubEndpoint = "https://huggingface.co";

struct PiperKnownVoice {
    KnownVoice voice;          // its name, label and places among the defaults
    std::string_view folder;   // its folder in the hub's repository ("en/en_US/ljspeech/medium")
    std::string_view language; // "English (United States)"
    std::string_view quality;  // "medium"
};

// The voices known by name, the narrator's default first.
std::span<const PiperKnownVoice> PiperKnownVoices();
// The known voice of that name (compared without regard to case); nullptr for none.
const PiperKnownVoice* FindPiperKnownVoice(std::string_view name);

// The model and configuration files of a voice in folder.
std::string PiperModelPath(const std::string& folder, std::string_view name);
std::string PiperConfigPath(const std::string& folder, std::string_view name);

// The names of the voices installed in folder (both files there), sorted; known or not.
std::vector<std::string> InstalledPiperVoices(const std::string& folder);

// The hub's address: HF_ENDPOINT where it is set (without a trailing '/'), else DefaultHubEndpoint.
std::string HubEndpoint();

} // namespace pathwend
