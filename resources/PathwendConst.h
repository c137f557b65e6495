#pragma once
// The SAPI 5 markup that wraps every spoken sentence.
#include <string_view>

namespace pathwend {

inline constexpr std::string_view VoiceOpenMarkup = "<VOICE REQUIRED=\"Name=Microsoft Sam\">";
inline constexpr std::string_view ProsodyCloseMarkup = "</PITCH></VOLUME></RATE></VOICE>";
inline constexpr std::string_view VoiceCloseMarkup = "</VOICE>";

// The book the window loads, by its bare name, from the working directory.
inline constexpr const char* BookFileName = "Pathwend.rtf";

// A phrase of the book's last sentence: a pass ends once a spoken sentence holds it.
inline constexpr std::string_view EndOfBookMarker = "Pathwend lay quiet, ";

} // namespace pathwend
