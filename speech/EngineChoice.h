#pragma once
// Which speech engine reads: chosen in one place, from the settings file.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "speech/SpeechEngine.h"

namespace pathwend {

// The key of the settings file's [Voice] section that chooses the engine.
inline constexpr std::string_view EngineKey = "Engine";

enum class EngineKind {
    BuiltIn,       // the voices linked as libraries (the table of engines), through the player
    SpeechService, // the desktop's speech service (Speech Dispatcher) and the listener's voices there
};

// [Voice] Engine of the settings file at settingsPath: "speech-dispatcher" (in any case, blanks
// around it ignored) is the speech service; absent, empty or anything else the voices built in.
EngineKind EngineKindFromSettings(const std::string& settingsPath);

// What the window's voice connects to for an engine kind.
std::function<std::shared_ptr<SpeechEngine>()> EngineSourceFor(EngineKind kind);

} // namespace pathwend
