/*
 * Turns the text of a settings section into voice settings that can be used as they stand,
 * replacing each value that can't be used with a default. Text in memory and a file on disk differ
 * only in the lookup function they hand to ReadVoiceSettings, so the rules for defaults and
 * messages are kept in one place. The finished settings then give each sentence its voice, speed,
 * volume and pause.
 */
#include "speech/VoiceSettings.h"

#include "platform/ProfileFile.h"

namespace pathwend {

namespace {

// A number out of range is not moved to the nearest limit: with a range of 80 to 450, 500 gives
// defaultValue, not 450.
int NumberIn(const std::optional<std::string>& value, int low, int high, int defaultValue) {
    const int32_t number = ProfileParseInteger(value, defaultValue);
    return number >= low && number <= high ? number : defaultValue;
}

// The voice a key names when check accepts it; else fallback, with a line added to message.
std::string VoiceIn(const std::optional<std::string>& value, std::string_view key,
                    const std::string& fallback, const VoiceChecker& check, std::string& message) {
    if (!value || value->empty()) return fallback;
    // The name returned is the one check gives, not the one written, so the comparisons of voices
    // in ReadVoiceSettings work on checked names.
    VoiceCheck found = check(*value);
    if (!found.name.empty()) return found.name;
    if (!message.empty()) message += "\n";
    message += "The " + std::string(key) + " voice " + *value + " of the settings: " + found.problem + ". " +
               fallback + " speaks instead";
    // The fallback is returned without a check of its own.
    return fallback;
}

} // namespace

VoiceParams VoiceSettings::For(bool dialogueSentence) const {
    return {dialogueSentence && !dialogue.empty() ? dialogue : narrator, rate, volume};
}

VoiceParams VoiceSettings::For(bool dialogueSentence, bool lastInParagraph) const {
    VoiceParams voice = For(dialogueSentence);
    voice.pauseMs = lastInParagraph ? paragraphPause : sentencePause;
    return voice;
}

VoiceSettings ReadVoiceSettings(const VoiceValues& values, const VoiceChecker& check, std::string& message,
                                const VoiceSettings& defaults) {
    // VoiceIn only appends, so text left from an earlier call would otherwise stay in front.
    message.clear();
    VoiceSettings settings;
    settings.narrator = VoiceIn(values(NarratorKey), NarratorKey, defaults.narrator, check, message);
    // The narrator must be settled first. With defaults A and B, a narrator of A, even one reached
    // by fallback, gets B for dialogue; a narrator of C gets C.
    const std::string dialogueDefault = settings.narrator == defaults.narrator && !defaults.dialogue.empty()
                                            ? defaults.dialogue
                                            : settings.narrator;
    const std::string dialogue = VoiceIn(values(DialogueKey), DialogueKey, dialogueDefault, check, message);
    // A dialogue voice equal to the narrator is stored as empty, so both ways of choosing one
    // voice compare equal.
    if (dialogue != settings.narrator) settings.dialogue = dialogue;
    settings.rate = NumberIn(values(RateKey), MinRate, MaxRate, DefaultRate);
    settings.volume = NumberIn(values(VolumeKey), MinVolume, MaxVolume, DefaultVolume);
    settings.sentencePause = NumberIn(values(SentencePauseKey), MinPause, MaxPause, DefaultSentencePause);
    settings.paragraphPause = NumberIn(values(ParagraphPauseKey), MinPause, MaxPause, DefaultParagraphPause);
    return settings;
}

VoiceSettings ParseVoiceSettings(std::string_view fileText, const VoiceChecker& check, std::string& message,
                                 const VoiceSettings& defaults) {
    return ReadVoiceSettings(
        [&](std::string_view key) { return ProfileGetString(fileText, VoiceSection, key); }, check, message,
        defaults);
}

VoiceSettings LoadVoiceSettings(const std::string& path, const VoiceChecker& check, std::string& message,
                                const VoiceSettings& defaults) {
    const TIniFile ini(path);
    // A key written empty and an absent key mean the same here: the default.
    return ReadVoiceSettings(
        [&](std::string_view key) -> std::optional<std::string> {
            std::string value = ini.ReadString(VoiceSection, key, "");
            if (value.empty()) return std::nullopt;
            return value;
        },
        check, message, defaults);
}

VoiceFiles ParseVoiceFiles(std::string_view fileText) {
    // An absent key and an empty one both come out as an empty string.
    return {ProfileGetString(fileText, VoiceSection, VoiceFolderKey).value_or(""),
            ProfileGetString(fileText, VoiceSection, OnnxRuntimeKey).value_or("")};
}

VoiceFiles LoadVoiceFiles(const std::string& path) {
    const TIniFile ini(path);
    return {ini.ReadString(VoiceSection, VoiceFolderKey, ""),
            ini.ReadString(VoiceSection, OnnxRuntimeKey, "")};
}

} // namespace pathwend
