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

// The key of the [Voice] section that says whether a screen reader speaks beside the reader.
inline constexpr std::string_view ScreenReaderKey = "ScreenReader";

// [Voice] Engine of the settings file at settingsPath: "speech-dispatcher" (in any case, blanks
// around it ignored) is the speech service, anything else the voices built in. Absent or empty (no
// choice made) it is the speech service beside a screen reader, so that one queue speaks to the
// listener, and the voices built in otherwise.
EngineKind EngineKindFromSettings(const std::string& settingsPath, bool screenReader = false);
// Whether [Voice] Engine holds a choice (is there and not empty).
bool EngineChosenInSettings(const std::string& settingsPath);
// Whether a screen reader speaks beside the reader: [Voice] ScreenReader "yes" or "no" (in any
// case) as the listener set it, else as the session says (sessionSays: AT-SPI's ScreenReaderEnabled).
bool ScreenReaderBeside(const std::string& settingsPath, bool sessionSays);

// What the window's voice connects to for an engine kind.
std::function<std::shared_ptr<SpeechEngine>()> EngineSourceFor(EngineKind kind);

} // namespace pathwend
