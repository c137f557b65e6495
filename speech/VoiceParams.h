#pragma once
// How a text is voiced, chosen by the listener: which voice, how fast and how loud.
// It travels beside the markup, from the window or the export tool down to the synthesis, and
// never changes the markup itself.
#include <string>
#include <string_view>
#include <vector>

namespace pathwend {

// Words per minute: every voice's own speed, and the range the listener may choose from.
inline constexpr int DefaultRate = 175;
inline constexpr int MinRate = 80;
inline constexpr int MaxRate = 450;
// Loudness in percent of the voice's normal volume.
inline constexpr int DefaultVolume = 100;
inline constexpr int MinVolume = 0;
inline constexpr int MaxVolume = 100;
// The pauses between sentences and after a paragraph, in milliseconds: as audiobooks are read, a
// paragraph ends with about twice a sentence's pause.
inline constexpr int DefaultSentencePause = 400;
inline constexpr int DefaultParagraphPause = 800;
inline constexpr int MinPause = 0;
inline constexpr int MaxPause = 3000;
// The voice the book's markup asks for ("Microsoft Sam") stands for this one (Voices.h): the
// narrator's voice when the listener chose none and no natural voice is installed.
inline constexpr std::string_view DefaultNarratorVoice = "en-us";

// A change of voice inside a text: from code unit at of its SAPI 5 XML on (between two words,
// outside tags), up to the next change, the text is spoken in voice (a name as VoiceParams::voice).
struct VoiceChange {
    size_t at = 0;
    std::string voice;
    bool operator==(const VoiceChange&) const = default;
};

struct VoiceParams {
    // The voice that speaks the text (a name of Voices.h, or an engine's own name of it once the
    // text has reached that engine); empty: the one the markup names. An engine that reads the
    // markup's voice elements speaks them in this voice.
    std::string voice;
    int rate = DefaultRate;     // MinRate..MaxRate
    int volume = DefaultVolume; // MinVolume..MaxVolume
    // Where other voices take over inside the text (ascending): quoted speech inside a narrated
    // sentence. Empty: voice speaks it all. Engines never see them: SpeakToSamples (Voices.h)
    // speaks the stretches one after another.
    std::vector<VoiceChange> changes = {};
    // The pause heard after the text, in milliseconds at DefaultRate, in place of the quiet the
    // voice makes at the text's ends (TextPauses.h); -1: the text as the voice makes it, with its
    // own pauses.
    int pauseMs = -1;

    bool operator==(const VoiceParams&) const = default;
};

// The listener's rate and volume, out-of-range values brought to the nearest end of their range.
// params spoken in the voice of each stretch of a text from the stretch's place on: stretches in
// order (each with its place `at`, the first at 0), voiceOf names the voice of one.
template <class Stretches, class VoiceOf>
VoiceParams WithVoiceChanges(VoiceParams params, const Stretches& stretches, const VoiceOf& voiceOf) {
    bool first = true;
    for (const auto& stretch : stretches) {
        std::string voice = voiceOf(stretch);
        if (first)
            params.voice = std::move(voice);
        else if (voice != (params.changes.empty() ? params.voice : params.changes.back().voice))
            params.changes.push_back({stretch.at, std::move(voice)});
        first = false;
    }
    return params;
}

inline int ClampedRate(const VoiceParams& voice) {
    return voice.rate < MinRate ? MinRate : voice.rate > MaxRate ? MaxRate : voice.rate;
}
inline int ClampedVolume(const VoiceParams& voice) {
    return voice.volume < MinVolume ? MinVolume : voice.volume > MaxVolume ? MaxVolume : voice.volume;
}

} // namespace pathwend
