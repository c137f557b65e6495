#include "speech/SapiMarkup.h"

#include "platform/Codepage1252.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pathwend {
namespace {

char32_t AsciiLower(char32_t c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

bool IsBlank(char32_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A letter or digit of the Latin scripts, the characters words are made of.
bool IsWordCharacter(char32_t c) {
    return (c >= '0' && c <= '9') || (AsciiLower(c) >= 'a' && AsciiLower(c) <= 'z') ||
           (c >= 0xC0 && c < 0x250 && c != 0xD7 && c != 0xF7);
}

// units, when given, receives the index in `in` of each character of the result.
std::u32string DecodeUtf16(std::u16string_view in, std::vector<uint32_t>* units = nullptr) {
    std::u32string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (units) units->push_back(static_cast<uint32_t>(i));
        char32_t c = in[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        out.push_back(c);
    }
    return out;
}

std::string ToUtf8(std::u32string_view s) {
    std::string out;
    for (char32_t c : s)
        AppendUtf8(out, c);
    return out;
}

// Decodes the XML entities at the front of s ("&amp;" and the like); returns the character and
// how many code units it took, or 0 units when s does not start with one.
std::pair<char32_t, size_t> DecodeEntity(std::u32string_view s) {
    static constexpr std::pair<std::string_view, char32_t> Named[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    size_t semi = s.find(';');
    if (s.empty() || s[0] != '&' || semi == std::u32string_view::npos || semi > 10) return {0, 0};
    std::u32string_view name = s.substr(1, semi - 1);
    for (auto [entity, c] : Named)
        if (EqualsIgnoringCase(name, entity)) return {c, semi + 1};
    if (name.size() < 2 || name[0] != '#') return {0, 0};
    bool hex = name[1] == 'x' || name[1] == 'X';
    std::u32string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return {0, 0};
    uint32_t value = 0;
    for (char32_t d : digits) {
        int v = (d >= '0' && d <= '9')          ? int(d - '0')
                : (hex && d >= 'a' && d <= 'f') ? int(d - 'a' + 10)
                : (hex && d >= 'A' && d <= 'F') ? int(d - 'A' + 10)
                                                : -1;
        if (v < 0) return {0, 0};
        value = value * (hex ? 16 : 10) + v;
        if (value > 0x10FFFF) return {0, 0};
    }
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) value = 0xFFFD;
    return {value, semi + 1};
}

// starts, when given, receives for each decoded character the index in s where it began.
std::u32string DecodeEntities(std::u32string_view s, std::vector<size_t>* starts = nullptr) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        auto [c, used] = DecodeEntity(s.substr(i));
        if (used == 0) c = s[i], used = 1;
        out.push_back(c);
        if (starts) starts->push_back(i);
        i += used;
    }
    return out;
}

struct Attribute {
    std::u32string name; // lower case
    std::u32string value;
};

struct Tag {
    std::string name; // lower case ASCII
    bool closing = false;
    bool empty = false; // written <name .../>
    std::vector<Attribute> attributes;

    const std::u32string* Find(std::string_view attribute) const {
        for (const auto& a : attributes)
            if (EqualsIgnoringCase(a.name, attribute)) return &a.value;
        return nullptr;
    }
};

struct Token {
    bool isTag = false;
    std::u32string text; // for text: raw, entities not yet decoded
    Tag tag;
    size_t at = 0; // where it starts in the decoded input
};

bool IsNameStart(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsNameChar(char32_t c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == ':' || c == '.';
}

// Reads a tag at s[pos] == '<'; returns the index after its '>' or 0 when the '<' opens no tag.
size_t ParseTag(std::u32string_view s, size_t pos, Tag& tag) {
    size_t i = pos + 1;
    auto skipBlanks = [&] {
        while (i < s.size() && IsBlank(s[i]))
            ++i;
    };
    // Two sentence rules rewrite a word that touches a closing tag into "< /VOICE>"; a closing
    // tag is therefore also read with blanks between its '<' and '/'.
    size_t slash = i;
    while (slash < s.size() && IsBlank(s[slash]))
        ++slash;
    if (slash < s.size() && s[slash] == '/') tag.closing = true, i = slash + 1;
    if (i >= s.size() || !IsNameStart(s[i])) return 0;
    while (i < s.size() && IsNameChar(s[i]))
        tag.name.push_back(static_cast<char>(AsciiLower(s[i++])));
    for (;;) {
        size_t before = i;
        skipBlanks();
        if (i >= s.size()) return 0;
        if (s[i] == '>') return i + 1;
        if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '>') {
            tag.empty = true;
            return i + 2;
        }
        if (i == before || !IsNameStart(s[i])) return 0; // attributes are separated by blanks
        Attribute a;
        while (i < s.size() && IsNameChar(s[i]))
            a.name.push_back(AsciiLower(s[i++]));
        skipBlanks();
        if (i >= s.size() || s[i] != '=') return 0;
        ++i;
        skipBlanks();
        if (i >= s.size()) return 0;
        if (s[i] == '"' || s[i] == '\'') {
            size_t close = s.find(s[i], i + 1);
            if (close == std::u32string_view::npos) return 0;
            a.value = DecodeEntities(s.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            while (i < s.size() && !IsBlank(s[i]) && s[i] != '>' && s[i] != '/' && s[i] != '<')
                a.value.push_back(s[i++]);
            if (a.value.empty()) return 0;
        }
        tag.attributes.push_back(std::move(a));
    }
}

std::vector<Token> Tokenize(std::u32string_view s) {
    std::vector<Token> tokens;
    auto appendText = [&](size_t at) {
        if (tokens.empty() || tokens.back().isTag) tokens.push_back(Token{false, {}, {}, at});
        tokens.back().text.push_back(s[at]);
    };
    for (size_t i = 0; i < s.size();) {
        Tag tag;
        size_t end = s[i] == '<' ? ParseTag(s, i, tag) : 0;
        if (end == 0) {
            appendText(i++);
            continue;
        }
        tokens.push_back(Token{true, {}, std::move(tag), i});
        i = end;
    }
    return tokens;
}

// A whole number with an optional sign, clamped to [low, high]; nullopt when v holds none.
std::optional<int> ParseNumber(const std::u32string* v, int low, int high) {
    if (!v) return std::nullopt;
    std::u32string_view s = TrimBlanks(*v);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) negative = s[0] == '-', s.remove_prefix(1);
    if (s.empty() || s.size() > 9) return std::nullopt;
    long value = 0;
    for (char32_t d : s) {
        if (d < '0' || d > '9') return std::nullopt;
        value = value * 10 + (d - '0');
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long>(value, low, high));
}

// The "Name=" entry of a SAPI voice attribute such as "Name=Microsoft Sam;Gender=Male".
std::u32string VoiceNameIn(const std::u32string* attributeValue) {
    if (!attributeValue) return {};
    std::u32string_view rest = *attributeValue;
    while (!rest.empty()) {
        size_t semi = rest.find(';');
        std::u32string_view entry = rest.substr(0, semi);
        rest = semi == std::u32string_view::npos ? std::u32string_view{} : rest.substr(semi + 1);
        size_t eq = entry.find('=');
        if (eq != std::u32string_view::npos && EqualsIgnoringCase(TrimBlanks(entry.substr(0, eq)), "name"))
            return std::u32string(TrimBlanks(entry.substr(eq + 1)));
    }
    return {};
}

// The kind of a prosody element by its name; nullopt for any other tag.
std::optional<SapiElement> KindOf(std::string_view name) {
    return name == "voice"    ? SapiElement::Voice
           : name == "emph"   ? SapiElement::Emph
           : name == "pitch"  ? SapiElement::Pitch
           : name == "volume" ? SapiElement::Volume
           : name == "rate"   ? SapiElement::Rate
                              : std::optional<SapiElement>();
}

// Whether the start tag at tokens[at] begins <partofsp ...>WORD</partofsp>: a part-of-speech
// element around one text and nothing else.
bool CompletePartOfSpeech(const std::vector<Token>& tokens, size_t at) {
    return at + 2 < tokens.size() && !tokens[at].tag.empty && !tokens[at + 1].isTag && tokens[at + 2].isTag &&
           tokens[at + 2].tag.name == "partofsp" && tokens[at + 2].tag.closing;
}

// The tag's attributes, as the element's start hands them to a reader.
SapiElementStart ElementStart(SapiElement kind, const Tag& tag) {
    SapiElementStart start;
    start.kind = kind;
    start.empty = tag.empty;
    switch (kind) {
    case SapiElement::Voice:
        start.requiredName = ToUtf8(VoiceNameIn(tag.Find("required")));
        start.optionalName = ToUtf8(VoiceNameIn(tag.Find("optional")));
        break;
    case SapiElement::Emph:
        break;
    case SapiElement::Pitch:
        start.middle = ParseNumber(tag.Find("middle"), -10, 10);
        start.absMiddle = ParseNumber(tag.Find("absmiddle"), -10, 10);
        break;
    case SapiElement::Volume:
        start.level = ParseNumber(tag.Find("level"), 0, 100);
        break;
    case SapiElement::Rate:
        start.speed = ParseNumber(tag.Find("absspeed"), -10, 10);
        if (!start.speed) start.speed = ParseNumber(tag.Find("speed"), -10, 10);
        break;
    }
    return start;
}

// A text token's characters, entities decoded, each with its place.
struct DecodedText {
    std::vector<size_t> places;
    std::u32string text;

    SapiText Run() const { return {text, places}; }
};

DecodedText Decode(const Token& t) {
    DecodedText decoded;
    decoded.text = DecodeEntities(t.text, &decoded.places);
    for (size_t& place : decoded.places)
        place += t.at;
    return decoded;
}

void ReadTag(const Tag& tag, size_t at, SapiReader& reader) {
    if (tag.name == "silence") {
        if (tag.closing) return;
        if (auto ms = ParseNumber(tag.Find("msec"), 0, MaxSilenceMs)) reader.Silence(*ms, at);
        return;
    }
    const std::optional<SapiElement> kind = KindOf(tag.name);
    if (!kind) return; // unknown elements are dropped, their text stays
    if (tag.closing) return reader.ElementEnd(*kind, at);
    if (*kind == SapiElement::Emph && tag.empty) return;
    reader.ElementStart(ElementStart(*kind, tag), at);
}

// Cuts what SapiXml reads into pieces; the elements open at each point are kept as a stack.
class PieceCutter : public SapiReader {
  public:
    explicit PieceCutter(const SapiXml& xml) : xml_(xml) {}

    std::vector<SpeechPiece> Take() { return std::move(pieces_); }

    void Text(const SapiText& text) override { Add(text, SapiWordClass::None); }
    void Word(const SapiWord& word, size_t) override {
        boundary_ = true;
        Add(word.text, word.part);
        boundary_ = true;
    }
    void End(size_t) override {}

    void Silence(int ms, size_t) override {
        if (ms <= 0) return;
        last_ = 0;
        SpeechPiece silence;
        silence.silenceMs = ms;
        pieces_.push_back(std::move(silence));
    }

    void ElementEnd(SapiElement kind, size_t) override {
        boundary_ = true;
        auto it = std::find_if(open_.rbegin(), open_.rend(), [&](const Open& e) { return e.kind == kind; });
        if (it != open_.rend()) open_.erase(std::next(it).base());
    }

    void ElementStart(const SapiElementStart& element, size_t) override {
        boundary_ = true;
        double factor = 1;
        if (element.kind == SapiElement::Rate) {
            if (!element.speed) return;
            factor = std::pow(3.0, *element.speed / 10.0);
        } else if (element.kind == SapiElement::Pitch) {
            const std::optional<int> v = element.Pitch();
            if (!v) return;
            factor = std::pow(2.0, *v / 20.0);
        } else if (element.kind == SapiElement::Volume) {
            if (!element.level) return;
            factor = *element.level / 100.0;
        }
        open_.push_back({element.kind, factor});
    }

  private:
    struct Open {
        SapiElement kind;
        double factor; // the rate, pitch or volume it sets; 1 for emphasis
    };

    // The prosody the open elements give: the innermost of each kind holds.
    SpeechPiece Current() const {
        SpeechPiece piece;
        bool rate = false, pitch = false, volume = false;
        for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
            switch (it->kind) {
            case SapiElement::Emph:
                piece.emphasis = true;
                break;
            case SapiElement::Rate:
                if (!rate) piece.rate = it->factor, rate = true;
                break;
            case SapiElement::Pitch:
                if (!pitch) piece.pitch = it->factor, pitch = true;
                break;
            case SapiElement::Volume:
                if (!volume) piece.volume = it->factor, volume = true;
                break;
            case SapiElement::Voice:
                break;
            }
        }
        return piece;
    }

    void Add(const SapiText& run, SapiWordClass part) {
        const std::u32string_view text = run.text;
        if (text.empty()) return;
        SpeechPiece piece = Current();
        piece.part = part;
        // An element's start or end parts words as a blank does, as espeak-ng reads it: in
        // "and <emph>HE</emph>can" the voice says "he can", not "hecan".
        if (boundary_ && IsWordCharacter(text.front()) && IsWordCharacter(last_)) {
            piece.text = " ";
            piece.sources = {xml_.Unit(run.places.front())};
        }
        SpeechPiece* into = &piece;
        if (part == SapiWordClass::None && !pieces_.empty()) { // same prosody: one piece
            SpeechPiece& last = pieces_.back();
            SpeechPiece probe = last;
            probe.text.clear(), probe.sources.clear();
            if (last.silenceMs == 0 && last.part == SapiWordClass::None && probe == piece) into = &last;
        }
        for (size_t i = 0; i < text.size(); ++i) {
            AppendUtf8(into->text, BlankIfControl(text[i]));
            into->sources.resize(into->text.size(), xml_.Unit(run.places[i]));
        }
        if (into == &piece) pieces_.push_back(std::move(piece));
        last_ = text.back();
        boundary_ = false;
    }

    const SapiXml& xml_;
    std::vector<Open> open_;
    std::vector<SpeechPiece> pieces_;
    char32_t last_ = 0;     // the last character of text, 0 after a silence
    bool boundary_ = false; // an element started or ended since the last text
};

} // namespace

bool EqualsIgnoringCase(std::u32string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char32_t x, char y) {
               return AsciiLower(x) == AsciiLower(static_cast<unsigned char>(y));
           });
}

std::u32string_view TrimBlanks(std::u32string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

SapiXml::SapiXml(std::u16string_view sapi) : input_(DecodeUtf16(sapi, &units_)) {
    units_.push_back(static_cast<uint32_t>(sapi.size()));
}

void SapiXml::Read(SapiReader& reader) const {
    const std::vector<Token> tokens = Tokenize(input_);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (!t.isTag) {
            reader.Text(Decode(t).Run());
        } else if (t.tag.name == "partofsp" && !t.tag.closing) {
            if (!CompletePartOfSpeech(tokens, i)) continue; // the tags alone say nothing
            const std::u32string* part = t.tag.Find("part");
            const SapiWordClass kind =
                part && EqualsIgnoringCase(TrimBlanks(*part), "noun")   ? SapiWordClass::Noun
                : part && EqualsIgnoringCase(TrimBlanks(*part), "verb") ? SapiWordClass::Verb
                                                                        : SapiWordClass::None;
            reader.Word({Decode(tokens[i + 1]).Run(), kind}, t.at);
            i += 2;
        } else {
            ReadTag(t.tag, t.at, reader);
        }
    }
    reader.End(input_.size());
}

std::vector<SpeechPiece> SapiXmlToPieces(std::u16string_view sapi) {
    const SapiXml xml(sapi);
    PieceCutter cutter(xml);
    xml.Read(cutter);
    std::vector<SpeechPiece> pieces = cutter.Take();
    std::erase_if(pieces, [](const SpeechPiece& p) { return p.silenceMs == 0 && p.text.empty(); });
    return pieces;
}

std::u16string PlainTextToSapiXml(std::u16string_view text) {
    std::u16string out;
    for (char16_t c : text) {
        if (c == '&')
            out += u"&amp;";
        else if (c == '<')
            out += u"&lt;";
        else
            out.push_back(c);
    }
    return out;
}

} // namespace pathwend
