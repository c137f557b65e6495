#include "speech/espeak/EspeakSsml.h"

#include "speech/Lexicon.h"
#include "speech/SapiMarkup.h"
#include "speech/SsmlWriter.h"
#include "speech/TextShaping.h"

#include <algorithm>
#include <span>

namespace pathwend {
namespace {

// SAPI voice names and the installed English male espeak-ng voices that stand in for them.
struct VoiceRow {
    std::string_view sapiName;
    std::string_view espeakVoice;
};
constexpr VoiceRow VoiceTable[] = {
    {"Microsoft Sam", "en-us"},
    {"Microsoft Mike", "en-us+m3"},
    {"LH Michael", "en-gb"},
};

// Words spelled alike but said differently as noun (or adjective) and as verb, in espeak-ng's
// phoneme mnemonics for its English voices.
struct HomographRow {
    std::string_view word;
    std::string_view noun;
    std::string_view verb;
};
constexpr HomographRow HomographTable[] = {
    {"present", "pr'Ez@nt", "prI#z'Ent"},
    {"content", "k'0ntEnt", "k@nt'Ent"},
    {"conduct", "k'0ndVkt", "k@nd'Vkt"},
    {"objects", "'0bdZEkts", "@bdZ'Ekts"},
    {"project", "pr'0dZEkt", "pr@dZ'Ekt"},
    {"live", "l'aIv", "l'Iv"},
    {"lives", "l'aIvz", "l'Ivz"},
    {"wound", "w'u:nd", "w'aUnd"},
    {"record", "r'Ek3d", "rI#k'o@d"},
    {"refuse", "r'Efju:s", "rI#fj'u:z"},
    {"invalid", "'Inv@lId", "Inv'alId"},
    {"address", "'adrEs", "a#dr'Es"},
    {"convert", "k'0nv3:t", "k@nv'3:t"},
    {"converts", "k'0nv3:ts", "k@nv'3:ts"},
    {"estimate", "'EstI#m@t", "'EstI#m,eIt"},
    {"duplicate", "d'u:plI#k@t", "d'u:plI#k,eIt"},
    {"use", "j'u:s", "j'u:z"},
    {"perfect", "p'3:fIkt", "p3f'Ekt"},
};

// IPA and espeak-ng's English phonemes; a length mark is dropped where no row has it.
struct PhonemeRow {
    std::string_view ipa;
    std::string_view espeak;
};
constexpr PhonemeRow PhonemeTable[] = {
    {"ɑː", "A:"}, {"ɑ", "A:"},  {"ɒ", "0"},  {"æ", "a"},   {"a", "a"},   {"ʌ", "V"},  {"ɐ", "a#"},
    {"ə", "@"},   {"ɔː", "O:"}, {"ɔ", "O:"}, {"aʊ", "aU"}, {"aɪ", "aI"}, {"ɛ", "E"},  {"e", "E"},
    {"ɜː", "3:"}, {"ɜ", "3:"},  {"ɝ", "3:"}, {"ɚ", "3"},   {"eɪ", "eI"}, {"ɪ", "I"},  {"ᵻ", "I#"},
    {"ɨ", "I#"},  {"iː", "i:"}, {"i", "i"},  {"oʊ", "oU"}, {"əʊ", "oU"}, {"o", "oU"}, {"ɔɪ", "OI"},
    {"ʊ", "U"},   {"uː", "u:"}, {"u", "u:"}, {"y", "u:"},  {"ʏ", "U"},   {"ɯ", "u:"}, {"ø", "3:"},
    {"œ", "3:"},  {"ɤ", "V"},   {"ɵ", "@"},  {"n̩", "n-"},  {"l̩", "l-"},  {"m̩", "m-"}, {"b", "b"},
    {"tʃ", "tS"}, {"d", "d"},   {"ð", "D"},  {"f", "f"},   {"ɡ", "g"},   {"g", "g"},  {"h", "h"},
    {"dʒ", "dZ"}, {"k", "k"},   {"x", "x"},  {"l", "l"},   {"ɫ", "l"},   {"m", "m"},  {"n", "n"},
    {"ŋ", "N"},   {"p", "p"},   {"ɹ", "r"},  {"r", "r"},   {"ɻ", "r"},   {"ɾ", "t"},  {"s", "s"},
    {"ʃ", "S"},   {"t", "t"},   {"ʔ", "t"},  {"θ", "T"},   {"v", "v"},   {"w", "w"},  {"ʍ", "w"},
    {"j", "j"},   {"z", "z"},   {"ʒ", "Z"},
};

std::string_view EspeakPhoneme(std::string_view symbol) {
    for (const PhonemeRow& row : PhonemeTable)
        if (row.ipa == symbol) return row.espeak;
    constexpr std::string_view LongMark = "ː";
    if (symbol.ends_with(LongMark)) return EspeakPhoneme(symbol.substr(0, symbol.size() - LongMark.size()));
    return {};
}

// Ends the clause as the end of a voice element does, without a voice to load: espeak-ng ends a
// clause at an empty prosody element and changes nothing else, and the pause after a closing
// comma, exclamation or question mark and the next clause's timing are those of the voice
// element's end.
constexpr std::string_view ClauseEnd = "<prosody/>";

// Whether name can stand in an SSML attribute as an espeak-ng voice name as it is.
bool IsVoiceName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_' || c == '.' || c == '+';
    });
}

class EspeakTranslator : public SapiToSsml {
  public:
    EspeakTranslator(std::string_view voiceOverride, bool keepSources, std::string_view voiceInUse,
                     const Lexicon* lexicon)
        : SapiToSsml(keepSources),
          voiceOverride_(IsVoiceName(voiceOverride) ? voiceOverride : std::string_view{}),
          voiceInUse_(voiceInUse), lexicon_(lexicon && !lexicon->Empty() ? lexicon : nullptr) {}

    // Text, with the lexicon's words as their phonemes.
    void Text(const SapiText& text) override {
        if (!lexicon_) return SapiToSsml::Text(text);
        std::string utf8;
        std::vector<size_t> character; // of each byte of utf8, the character of text it encodes
        for (size_t i = 0; i < text.text.size(); ++i) {
            const std::string_view ascii = PlainAscii(text.text[i]);
            // The lexicon's words are ASCII: a character past it matches as a letter would not.
            const std::string bytes = text.text[i] < 0x80                 ? std::string(1, char(text.text[i]))
                                      : ascii.size() == 1 && ascii != " " ? std::string(ascii)
                                                                          : std::string("\x80");
            utf8 += bytes;
            character.insert(character.end(), bytes.size(), i);
        }
        SsmlWriter& out = Writer();
        size_t done = 0; // characters of text written
        for (const Lexicon::Match& match : lexicon_->Matches(utf8)) {
            const size_t from = character[match.from], to = character[match.to - 1] + 1;
            out.Text(text.text.substr(done, from - done), text.places.subspan(done, from - done));
            out.Markup(" [[");
            out.Markup(EspeakPhonemes(match.entry->ipa));
            out.Markup("]] ");
            out.Mark(text.places[from]);
            done = to;
        }
        out.Text(text.text.substr(done), text.places.subspan(done));
    }

    void ElementEnd(SapiElement kind, size_t at) override {
        if (kind == SapiElement::Voice && !voices_.empty()) voices_.pop_back();
        SapiToSsml::ElementEnd(kind, at);
    }

    // <partofsp part="noun|verb">WORD</partofsp>: the phonemes of a homograph, else the word.
    void Word(const SapiWord& word, size_t at) override {
        const std::u32string_view text = word.text.text;
        const std::u32string_view trimmed = TrimBlanks(text);
        const HomographRow* row = nullptr;
        for (const HomographRow& r : HomographTable)
            if (word.part != SapiWordClass::None && EqualsIgnoringCase(trimmed, r.word)) row = &r;
        if (!row) return SapiToSsml::Word(word, at);
        const size_t start = trimmed.data() - text.data();
        const size_t after = start + trimmed.size();
        const std::span<const size_t> places = word.text.places; // one for each character of text
        SsmlWriter& out = Writer();
        out.Text(text.substr(0, start), places.first(start));
        out.Markup(" [[");
        out.Markup(word.part == SapiWordClass::Noun ? row->noun : row->verb);
        out.Markup("]] ");
        out.Mark(places[start]);
        out.Text(text.substr(after), places.subspan(after));
        out.Mark(at);
    }

  protected:
    Tags TagsOf(const SapiElementStart& element) override {
        if (element.kind == SapiElement::Voice) {
            // An empty <voice/> holds for the rest of its enclosing element, as in SAPI.
            std::string voice = VoiceOf(element);
            // The voice speaking here already: espeak-ng would load it and its dictionary again.
            const bool speaking = voice == VoiceSpeaking();
            Tags tags = speaking ? Tags{{}, std::string(ClauseEnd)}
                                 : Tags{"<voice name=\"" + voice + "\">", "</voice>"};
            voices_.push_back(std::move(voice));
            return tags;
        }
        // SAPI's -10..10 spread over espeak-ng's pitch scale 0..100 (50 by default).
        if (element.kind == SapiElement::Pitch && element.absMiddle)
            return {"<prosody pitch=\"" + std::to_string(50 + 5 * *element.absMiddle) + "\">", "</prosody>"};
        return SapiToSsml::TagsOf(element);
    }

  private:
    std::string VoiceOf(const SapiElementStart& element) const {
        if (!voiceOverride_.empty()) return std::string(voiceOverride_);
        std::optional<std::string> voice = EspeakVoiceForSapiName(element.requiredName);
        if (!voice) voice = EspeakVoiceForSapiName(element.optionalName);
        return voice.value_or(std::string(DefaultEspeakVoice));
    }

    // The espeak-ng voice that speaks at this point: the innermost open voice element's, else
    // the one speaking when the text starts.
    std::string_view VoiceSpeaking() const { return voices_.empty() ? voiceInUse_ : voices_.back(); }

    std::string_view voiceOverride_;
    std::string_view voiceInUse_;
    const Lexicon* lexicon_;
    std::vector<std::string> voices_; // of the open voice elements, innermost last
};

} // namespace

std::optional<std::string> EspeakVoiceForSapiName(std::string_view sapiName) {
    std::u32string name;
    for (unsigned char c : sapiName)
        name.push_back(c);
    for (const VoiceRow& row : VoiceTable)
        if (EqualsIgnoringCase(TrimBlanks(name), row.sapiName)) return std::string(row.espeakVoice);
    return std::nullopt;
}

std::string SapiXmlToSsml(std::u16string_view sapi, std::string_view voiceOverride,
                          std::vector<uint32_t>* sources, std::string_view voiceInUse,
                          const Lexicon* lexicon) {
    const SapiXml xml(sapi);
    EspeakTranslator translator(voiceOverride, sources != nullptr, voiceInUse, lexicon);
    translator.Translate(xml);
    SsmlWriter& out = translator.Writer();
    if (sources) {
        const std::string& ssml = out.Ssml();
        sources->clear();
        for (size_t i = 0; i < ssml.size(); ++i)
            if ((static_cast<unsigned char>(ssml[i]) & 0xC0) != 0x80) // the first byte of a character
                sources->push_back(xml.Unit(out.Sources()[i]));
    }
    return out.TakeSsml();
}

} // namespace pathwend

namespace pathwend {

std::string EspeakPhonemes(std::string_view ipa) {
    return RewriteIpa(ipa, "'", ",", EspeakPhoneme);
}

} // namespace pathwend
