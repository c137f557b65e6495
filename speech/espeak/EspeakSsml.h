#pragma once
// SAPI 5 XML, as the reading pipeline writes it, translated for espeak-ng.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pathwend {

class Lexicon;

// The espeak-ng voice for text outside any voice element and for a voice name we do not know.
inline constexpr std::string_view DefaultEspeakVoice = "en";

// The espeak-ng voice that stands in for a SAPI voice name ("Microsoft Sam" -> "en-us"), compared
// without regard to case and to blanks at its ends; nullopt for a name with no stand-in.
std::optional<std::string> EspeakVoiceForSapiName(std::string_view sapiName);

// Translates one text of SAPI 5 XML into UTF-8 SSML for espeak_Synth with
// espeakSSML | espeakPHONEMES | espeakCHARS_UTF8. The text is read by SapiXml (element and
// attribute names and values compared without regard to case, as SAPI does) and written by
// SapiToSsml, but for the voice, the pitch and the part of speech. voiceOverride, when not empty,
// is the espeak-ng voice every voice element names instead of the stand-in for its SAPI name (the
// listener's choice); an override holding other characters than letters, digits and "-_.+" is
// ignored.
//   <voice required="Name=..."> (or optional=)  -> <voice name="ESPEAK VOICE"> ... </voice>
//   <silence msec="N"/>                         -> <break time="Nms"/> (N clamped to 0..10000)
//   <emph> ... </emph>                          -> <emphasis level="strong"> ... </emphasis>
//   <partofsp part="noun|verb">WORD</partofsp>  -> [[PHONEMES]] for the homographs that English
//                                                  says differently as noun and verb; else WORD
//   <pitch absmiddle="n">                       -> <prosody pitch="50+5n"> (espeak-ng's 0..100)
//   <pitch middle="n">, <volume level="n">, <rate speed|absspeed="n">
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
// lexicon, when given, has each of its words in the text (Lexicon::Matches) said by its phones, as
// phoneme input (EspeakPhonemes) whose characters come from the match's first character.
std::string SapiXmlToSsml(std::u16string_view sapi, std::string_view voiceOverride = {},
                          std::vector<uint32_t>* sources = nullptr, std::string_view voiceInUse = {},
                          const Lexicon* lexicon = nullptr);

// An IPA transcription in espeak-ng's phoneme mnemonics for its English voices ("ˈɑːnɪst" ->
// "'A:nIst"): a stress mark before its vowel, a blank between words; a phone English espeak-ng
// lacks becomes its nearest.
std::string EspeakPhonemes(std::string_view ipa);

} // namespace pathwend
