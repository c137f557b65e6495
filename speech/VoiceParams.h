#pragma once
// How a text is voiced, chosen by the listener: which espeak-ng voice, how fast and how loud.
// It travels beside the markup, from the window or the export tool down to the synthesis, and
// never changes the markup itself.
#include <string>
#include <string_view>

namespace pathwend {

// Words per minute: espeak-ng's own speed, and the range the listener may choose from.
inline constexpr int DefaultRate = 175;
inline constexpr int MinRate = 80;
inline constexpr int MaxRate = 450;
// Loudness in percent of espeak-ng's normal volume.
inline constexpr int DefaultVolume = 100;
inline constexpr int MinVolume = 0;
inline constexpr int MaxVolume = 100;
// The voice the book's markup asks for ("Microsoft Sam") stands for this espeak-ng voice: the
// narrator's voice when the listener chose none.
inline constexpr std::string_view DefaultNarratorVoice = "en-us";

struct VoiceParams {
    // The espeak-ng voice that speaks the text's voice elements in place of the one the markup
    // names; empty: the markup's own. A voice that cannot be loaded is left out.
    std::string voice;
    int rate = DefaultRate;     // MinRate..MaxRate
    int volume = DefaultVolume; // MinVolume..MaxVolume

    bool operator==(const VoiceParams&) const = default;
};

} // namespace pathwend
