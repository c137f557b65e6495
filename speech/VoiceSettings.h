#pragma once
// The listener's voice choices, kept in the [Voice] section of the settings file:
//   Narrator=en-us   the voice for narration, by its name in Voices.h (default: the natural voice
//                    understood best)
//   Dialogue=        the voice for quoted speech; empty or absent: the narrator's
//   Rate=175         words per minute, 80 to 450
//   Volume=100       0 to 100
//   SentencePause=400  the pause heard between two sentences, in milliseconds, 0 to 3000
//   ParagraphPause=800 the pause heard after a paragraph, the same
//   VoiceFolder=     where the voices that come as files are kept (VoiceFiles.h)
//   OnnxRuntime=     the runtime library that speaks them
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "speech/Synthesizer.h"
#include "speech/VoiceFiles.h"
#include "speech/VoiceParams.h"

namespace pathwend {

inline constexpr std::string_view VoiceSection = "Voice";
inline constexpr std::string_view NarratorKey = "Narrator";
inline constexpr std::string_view DialogueKey = "Dialogue";
inline constexpr std::string_view RateKey = "Rate";
inline constexpr std::string_view VolumeKey = "Volume";
inline constexpr std::string_view SentencePauseKey = "SentencePause";
inline constexpr std::string_view ParagraphPauseKey = "ParagraphPause";
inline constexpr std::string_view VoiceFolderKey = "VoiceFolder";
inline constexpr std::string_view OnnxRuntimeKey = "OnnxRuntime";

struct VoiceSettings {
    std::string narrator = std::string(DefaultNarratorVoice);
    std::string dialogue; // empty: the narrator's voice
    int rate = DefaultRate;
    int volume = DefaultVolume;
    int sentencePause = DefaultSentencePause;
    int paragraphPause = DefaultParagraphPause;

    // How a sentence is voiced: in the dialogue voice when it is quoted speech and one is chosen.
    VoiceParams For(bool dialogueSentence) const;
    // The same with the pause after it: a paragraph's after the last sentence of a paragraph,
    // else a sentence's.
    VoiceParams For(bool dialogueSentence, bool lastInParagraph) const;
    bool operator==(const VoiceSettings&) const = default;
};

// Checks a voice name as an engine does (CheckVoice of Voices.h for the voices built in).
using VoiceChecker = std::function<VoiceCheck(std::string_view name)>;

// The value of a key of the section as written, nullopt when absent.
using VoiceValues = std::function<std::optional<std::string>(std::string_view key)>;

// Reads the section's values. A rate, volume or pause that is not a number by the profile's
// integer rule, or is out of range, gives the default. An absent narrator is the defaults'; an
// absent dialogue voice is the defaults' when the narrator is the defaults' narrator, else the
// narrator's. A voice that check does not accept gives the default (the defaults' narrator, or for
// dialogue the narrator's voice), and message then names it and what speaks instead, one line per
// such voice; message is empty otherwise.
VoiceSettings ReadVoiceSettings(const VoiceValues& values, const VoiceChecker& check, std::string& message,
                                const VoiceSettings& defaults = {});
// The same from the whole text of a settings file.
VoiceSettings ParseVoiceSettings(std::string_view fileText, const VoiceChecker& check, std::string& message,
                                 const VoiceSettings& defaults = {});
// The same from the settings file at path (a missing file: the defaults).
VoiceSettings LoadVoiceSettings(const std::string& path, const VoiceChecker& check, std::string& message,
                                const VoiceSettings& defaults = {});

// The voice folder and the runtime library of the section as written, from the whole text of a
// settings file or from the file at path (a missing file or key: empty, the default).
VoiceFiles ParseVoiceFiles(std::string_view fileText);
VoiceFiles LoadVoiceFiles(const std::string& path);

} // namespace pathwend
