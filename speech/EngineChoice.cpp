/*
 * Reads the listener's choices from the settings file and turns them into the source of a speech
 * engine. Each question reads its key again through one helper, so no state is kept here between
 * calls.
 */
#include "speech/EngineChoice.h"

#include <algorithm>
#include <cctype>

#include "platform/ProfileFile.h"
#include "speech/SpeechService.h"
#include "speech/VoicePlayer.h"
#include "speech/VoiceSettings.h"

namespace pathwend {

namespace {

// A [Voice] value in lower case, without the blanks around it.
std::string VoiceValue(const std::string& settingsPath, std::string_view key) {
    std::string value = TIniFile(settingsPath).ReadString(VoiceSection, key, "");
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 127 can be as plain char.
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const size_t first = value.find_first_not_of(" \t");
    const size_t last = value.find_last_not_of(" \t");
    // A value of blanks alone comes back empty and so counts as no choice.
    return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
}

} // namespace

EngineKind EngineKindFromSettings(const std::string& settingsPath, bool screenReader) {
    const std::string value = VoiceValue(settingsPath, EngineKey);
    if (value.empty()) return screenReader ? EngineKind::SpeechService : EngineKind::BuiltIn;
    // A misspelt name is still a choice: it gives the built-in voices even beside a screen reader.
    return value == "speech-dispatcher" ? EngineKind::SpeechService : EngineKind::BuiltIn;
}

bool EngineChosenInSettings(const std::string& settingsPath) {
    return !VoiceValue(settingsPath, EngineKey).empty();
}

bool ScreenReaderBeside(const std::string& settingsPath, bool sessionSays) {
    const std::string value = VoiceValue(settingsPath, ScreenReaderKey);
    // Any other value, such as "true", leaves the answer to sessionSays.
    return value == "yes" ? true : value == "no" ? false : sessionSays;
}

std::function<std::shared_ptr<SpeechEngine>()> EngineSourceFor(EngineKind kind) {
    // No engine is made until the caller runs the returned function.
    if (kind == EngineKind::SpeechService) return [] { return NewSpeechServiceEngine(); };
    return RunningOrNewVoicePlayer;
}

} // namespace pathwend
