#pragma once
// SAPI 5 XML, as the reading pipeline writes it, translated for the desktop's speech service.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pathwend {

// One word of a message to the speech service: the range of the SAPI text (code units) it comes
// from, and the silence the message asks for after it, before the next word.
struct ServiceWord {
    uint32_t begin = 0;
    uint32_t end = 0;
    int pauseAfterMs = 0;
    bool operator==(const ServiceWord&) const = default;
};

// The prefix of the names of the marks SapiXmlToServiceSsml puts before words ("w0", "w1", ...).
inline constexpr std::string_view ServiceWordMarkPrefix = "w";

// Translates one text of SAPI 5 XML into SSML for the desktop's speech service (Speech
// Dispatcher's SSML data mode), inside <speak>...</speak>, as SapiToSsml writes it: the voice
// elements leave the choice of voice to the service, the part of speech leaves the plain word,
// and pitch is relative. The result is always well formed, and text never becomes markup or
// phoneme input.
// When words is given, a <mark name="wN"/> goes before the N-th word of the text (words are parted
// by blanks; tags do not part them), and words receives each word's range and the silence after
// it; leadPauseMs, when given, the silence before the first word. The service reports the marks
// as it speaks: so the listener's word is known, and so is a service that has stopped moving.
// Without words the message is the same but for the marks.
std::string SapiXmlToServiceSsml(std::u16string_view sapi, std::vector<ServiceWord>* words = nullptr,
                                 int* leadPauseMs = nullptr);

// The rest of a message of SapiXmlToServiceSsml with word marks, from the mark of word `word` on:
// the elements open at that mark are opened again before it, and the text, the marks and the
// silences before it are left out. A message that has no such mark is returned whole.
std::string ServiceSsmlFromWord(std::string_view ssml, size_t word);

} // namespace pathwend
