#pragma once
// SAPI 5 XML, as the reading pipeline writes it, translated for espeak-ng.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pathwend {

// The espeak-ng voice for text outside any voice element and for a voice name we do not know.
inline constexpr std::string_view DefaultEspeakVoice = "en";

// The espeak-ng voice that stands in for a SAPI voice name ("Microsoft Sam" -> "en-us"), compared
// without regard to case; nullopt for a name with no stand-in.
std::optional<std::string> EspeakVoiceForSapiName(std::string_view sapiName);

// Translates one text of SAPI 5 XML into UTF-8 SSML for espeak_Synth with
// espeakSSML | espeakPHONEMES | espeakCHARS_UTF8. Element and attribute names and values are
// compared without regard to case, as SAPI does. voiceOverride, when not empty, is the espeak-ng
// voice every voice element names instead of the stand-in for its SAPI name (the listener's
// choice); an override holding other characters than letters, digits and "-_.+" is ignored.
//   <voice required="Name=..."> (or optional=)  -> <voice name="ESPEAK VOICE"> ... </voice>
//   <silence msec="N"/>                         -> <break time="Nms"/> (N clamped to 0..10000)
//   <emph> ... </emph>                          -> <emphasis level="strong"> ... </emphasis>
//   <partofsp part="noun|verb">WORD</partofsp>  -> [[PHONEMES]] for the homographs that English
//                                                  says differently as noun and verb; else WORD
//   <pitch middle|absmiddle="n">, <volume level="n">, <rate speed|absspeed="n">
//                                               -> <prosody pitch|volume|rate="...">
// Closing tags with no open element of their kind are dropped; elements left open are closed at
// the end, and a close that overlaps other elements closes and reopens them, so the result is
// always well formed. Every other tag is dropped. The rest is text: the entities &amp; &lt; &gt;
// &quot; &apos; and &#N; are decoded, then '&', '<', '>' are escaped again, "[[" is broken up so
// that text never becomes phoneme input, control characters become blanks, and malformed UTF-16
// becomes U+FFFD. Nothing in the text can reach the engine as a file, a sound or a setting.
// When sources is given, it receives for each character (code point) of the result the index in
// sapi of the code unit that produced it: a character of text its own, a decoded entity the
// entity's '&', markup the tag's '<', a homograph's phonemes the word's first character. So the
// text positions espeak-ng reports in its events lead back to the SAPI text.
// voiceInUse, when not empty, is the espeak-ng voice speaking when the text starts: a voice
// element naming the voice that speaks at its place already is left out (its text stays), since
// espeak-ng would load that voice and its dictionary again for it; its end becomes an empty
// prosody element, which ends the clause there as the voice element's end did.
std::string SapiXmlToSsml(std::u16string_view sapi, std::string_view voiceOverride = {},
                          std::vector<uint32_t>* sources = nullptr, std::string_view voiceInUse = {});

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

// The same text as SSML for the desktop's speech service (Speech Dispatcher's SSML data mode),
// inside <speak>...</speak>: the voice elements leave the choice of voice to the service, the part
// of speech leaves the plain word, and pitch is relative; the rest is translated as above.
// When words is given, a <mark name="wN"/> goes before the N-th word of the text (words are parted
// by blanks; tags do not part them), and words receives each word's range and the silence after
// it; leadPauseMs, when given, the silence before the first word. The service reports the marks
// as it speaks: so the listener's word is known, and so is a service that has stopped moving.
std::string SapiXmlToServiceSsml(std::u16string_view sapi, std::vector<ServiceWord>* words = nullptr,
                                 int* leadPauseMs = nullptr);

// A stretch of a text of SAPI 5 XML that is said one way, for the engines that take plain text
// and shape the sound themselves (Festival, Flite): either a silence or text with the prosody its
// enclosing elements give it. Voice elements say nothing here: the listener's voice speaks.
struct SpeechPiece {
    enum class Part { None, Noun, Verb };

    std::string text;              // UTF-8, entities decoded, control characters made blanks
    std::vector<uint32_t> sources; // for each byte of text, the SAPI code unit it comes from
    int silenceMs = 0;             // a <silence msec="N"/> (N clamped to 0..10000), text empty
    bool emphasis = false;         // inside <emph>
    double rate = 1;               // speed factor of <rate speed|absspeed="n">: 3^(n/10)
    double pitch = 1;              // f0 factor of <pitch middle|absmiddle="n">: 2^(n/20)
    double volume = 1;             // gain of <volume level="n">: n/100
    Part part = Part::None;        // a complete <partofsp part="noun|verb">word</partofsp>

    bool operator==(const SpeechPiece&) const = default;
};

// Cuts one text of SAPI 5 XML into pieces, in order: a new piece starts wherever the prosody
// changes, at every silence, and around a part-of-speech word. Elements are read as for
// SapiXmlToSsml (names and values without regard to case, the innermost element of a kind
// holds, a close closes the innermost open element of its kind, unknown tags dropped, their
// text kept). Pieces of text are never empty; silences of 0 ms are left out.
std::vector<SpeechPiece> SapiXmlToPieces(std::u16string_view sapi);

// Plain text (no markup) as SAPI 5 XML that SapiXmlToSsml reads back as the same text.
std::u16string PlainTextToSapiXml(std::u16string_view text);

} // namespace pathwend
