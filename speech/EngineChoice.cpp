#include "speech/EngineChoice.h"

#include <algorithm>
#include <cctype>

#include "platform/ProfileFile.h"
#include "speech/SpeechService.h"
#include "speech/VoicePlayer.h"
#include "speech/VoiceSettings.h"

namespace pathwend {

EngineKind EngineKindFromSettings(const std::string& settingsPath) {
    std::string value = TIniFile(settingsPath).ReadString(VoiceSection, EngineKey, "");
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const size_t first = value.find_first_not_of(" \t");
    const size_t last = value.find_last_not_of(" \t");
    value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
    return value == "speech-dispatcher" ? EngineKind::SpeechService : EngineKind::BuiltIn;
}

std::function<std::shared_ptr<SpeechEngine>()> EngineSourceFor(EngineKind kind) {
    if (kind == EngineKind::SpeechService) return [] { return NewSpeechServiceEngine(); };
    return RunningOrNewVoicePlayer;
}

} // namespace pathwend
