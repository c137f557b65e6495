#include "speech/SapiMarkup.h"

#include "platform/Codepage1252.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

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

constexpr int MaxSilenceMs = 10000;

char32_t AsciiLower(char32_t c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

bool EqualsIgnoringCase(std::u32string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char32_t x, char y) {
               return AsciiLower(x) == AsciiLower(static_cast<unsigned char>(y));
           });
}

bool IsBlank(char32_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::u32string_view Trim(std::u32string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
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
    std::u32string_view s = Trim(*v);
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
        if (eq != std::u32string_view::npos && EqualsIgnoringCase(Trim(entry.substr(0, eq)), "name"))
            return std::u32string(Trim(entry.substr(eq + 1)));
    }
    return {};
}

enum class Kind { Voice, Emph, Pitch, Volume, Rate };

// The kind of a prosody element by its name; Kind(-1) for any other tag.
Kind KindOf(std::string_view name) {
    return name == "voice"    ? Kind::Voice
           : name == "emph"   ? Kind::Emph
           : name == "pitch"  ? Kind::Pitch
           : name == "volume" ? Kind::Volume
           : name == "rate"   ? Kind::Rate
                              : Kind(-1);
}

// Whether the start tag at tokens[at] begins <partofsp ...>WORD</partofsp>: a part-of-speech
// element around one text and nothing else.
bool CompletePartOfSpeech(const std::vector<Token>& tokens, size_t at) {
    return at + 2 < tokens.size() && !tokens[at].tag.empty && !tokens[at + 1].isTag && tokens[at + 2].isTag &&
           tokens[at + 2].tag.name == "partofsp" && tokens[at + 2].tag.closing;
}

struct OpenElement {
    Kind kind;
    std::string open;  // SSML start tag ("" when the element has no effect)
    std::string close; // SSML end tag, written when the element holds something
    std::string voice; // of a voice element: the espeak-ng voice it names
    size_t start = 0;  // where in the output the element opened
};

// Ends the clause as the end of a voice element does, without a voice to load: espeak-ng ends a
// clause at an empty prosody element and changes nothing else, and the pause after a closing
// comma, exclamation or question mark and the next clause's timing are those of the voice
// element's end.
constexpr std::string_view ClauseEnd = "<prosody/>";

// Who reads the SSML: espeak-ng itself, or the desktop's speech service, whose output modules
// know neither espeak-ng's voice names nor its phoneme input, and choose the voice themselves.
enum class Reader { Espeak, SpeechService };

// Whether name can stand in an SSML attribute as an espeak-ng voice name as it is.
bool IsVoiceName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_' || c == '.' || c == '+';
    });
}

class Translator {
  public:
    // sources, when given, receives for each byte of the result the index in the decoded input
    // of what produced it.
    explicit Translator(Reader reader, std::string_view voiceOverride = {},
                        std::vector<size_t>* sources = nullptr, std::string_view voiceInUse = {})
        : reader_(reader), voiceOverride_(IsVoiceName(voiceOverride) ? voiceOverride : std::string_view{}),
          voiceInUse_(voiceInUse), sources_(sources) {}

    std::string Run(const std::vector<Token>& tokens, size_t inputLength) {
        for (size_t i = 0; i < tokens.size(); ++i) {
            const Token& t = tokens[i];
            if (!t.isTag) {
                std::vector<size_t> starts;
                const std::u32string text = DecodeEntities(t.text, sources_ ? &starts : nullptr);
                for (size_t& start : starts)
                    start += t.at;
                Text(text, starts);
            } else if (t.tag.name == "partofsp" && !t.tag.closing) {
                i += PartOfSpeech(tokens, i);
            } else {
                Element(t.tag);
            }
            Mark(t.at);
        }
        while (!open_.empty())
            CloseTop();
        Mark(inputLength);
        return std::move(out_);
    }

  private:
    // What was written since the last mark came from source.
    void Mark(size_t source) {
        if (sources_) sources_->resize(out_.size(), source);
    }

    // starts: the source of each character of text (empty when no sources are kept).
    void Text(std::u32string_view text, std::span<const size_t> starts = {}) {
        for (size_t i = 0; i < text.size(); ++i) {
            char32_t c = text[i];
            if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = ' ';
            switch (c) {
            case '&':
                out_ += "&amp;";
                break;
            case '<':
                out_ += "&lt;";
                break;
            case '>':
                out_ += "&gt;";
                break;
            case '[':
                if (!out_.empty() && out_.back() == '[') out_ += ' ';
                out_ += '[';
                break;
            default:
                AppendUtf8(out_, c);
            }
            if (i < starts.size()) Mark(starts[i]);
        }
    }

    // <partofsp part="...">WORD</partofsp>: returns how many tokens after the start tag it used.
    size_t PartOfSpeech(const std::vector<Token>& tokens, size_t at) {
        if (!CompletePartOfSpeech(tokens, at)) return 0; // the tags alone mean nothing to espeak-ng
        std::vector<size_t> starts;
        std::u32string text = DecodeEntities(tokens[at + 1].text, sources_ ? &starts : nullptr);
        for (size_t& start : starts)
            start += tokens[at + 1].at;
        std::u32string_view word = Trim(text);
        const std::u32string* part = tokens[at].tag.Find("part");
        bool noun = part && EqualsIgnoringCase(Trim(*part), "noun");
        bool verb = part && EqualsIgnoringCase(Trim(*part), "verb");
        if (reader_ == Reader::SpeechService) noun = verb = false; // the plain word
        for (const HomographRow& row : HomographTable) {
            if ((noun || verb) && EqualsIgnoringCase(word, row.word)) {
                const size_t at = word.data() - text.data();
                const std::span<const size_t> sources(starts);
                Text(std::u32string_view(text).substr(0, at),
                     sources.subspan(0, std::min(at, sources.size())));
                out_ += " [[";
                out_ += noun ? row.noun : row.verb;
                out_ += "]] ";
                if (at < starts.size()) Mark(starts[at]);
                const size_t after = at + word.size();
                Text(std::u32string_view(text).substr(after),
                     sources.subspan(std::min(after, sources.size())));
                return 2;
            }
        }
        Text(text, starts);
        return 2;
    }

    void Element(const Tag& tag) {
        const std::string& n = tag.name;
        if (n == "silence") {
            if (tag.closing) return;
            if (auto ms = ParseNumber(tag.Find("msec"), 0, MaxSilenceMs))
                out_ += "<break time=\"" + std::to_string(*ms) + "ms\"/>";
            return;
        }
        const Kind kind = KindOf(n);
        if (kind == Kind(-1)) return; // unknown elements are dropped, their text stays
        if (tag.closing) return Close(kind);
        if (kind == Kind::Emph && tag.empty) return;
        // An empty <voice/>, <pitch/> ... holds for the rest of its enclosing element, as in SAPI.
        if (kind == Kind::Voice && reader_ == Reader::Espeak) {
            std::string voice = EspeakVoiceOf(tag);
            // The voice speaking here already: espeak-ng would load it and its dictionary again.
            const bool speaking = voice == VoiceSpeaking();
            if (speaking) return Open({kind, {}, std::string(ClauseEnd), std::move(voice)});
            return Open({kind, "<voice name=\"" + voice + "\">", "</voice>", std::move(voice)});
        }
        std::string start = StartTag(kind, tag);
        std::string end = start.empty() ? "" : kind == Kind::Emph ? "</emphasis>" : "</prosody>";
        Open({kind, std::move(start), std::move(end), {}});
    }

    std::string EspeakVoiceOf(const Tag& tag) const {
        if (!voiceOverride_.empty()) return std::string(voiceOverride_);
        std::optional<std::string> voice = EspeakVoiceForSapiName(ToUtf8(VoiceNameIn(tag.Find("required"))));
        if (!voice) voice = EspeakVoiceForSapiName(ToUtf8(VoiceNameIn(tag.Find("optional"))));
        return voice.value_or(std::string(DefaultEspeakVoice));
    }

    // The espeak-ng voice that speaks at this point: the innermost open voice element's, else
    // the one speaking when the text starts.
    std::string_view VoiceSpeaking() const {
        for (auto e = open_.rbegin(); e != open_.rend(); ++e)
            if (e->kind == Kind::Voice) return e->voice;
        return voiceInUse_;
    }

    std::string StartTag(Kind kind, const Tag& tag) const {
        switch (kind) {
        case Kind::Voice:
            return ""; // the listener's voice of the service
        case Kind::Emph:
            return "<emphasis level=\"strong\">";
        case Kind::Pitch: {
            // SAPI's -10..10 spread over espeak-ng's pitch scale 0..100 (50 by default); the
            // service's modules take the relative form only.
            if (auto n = ParseNumber(tag.Find("absmiddle"), -10, 10); n && reader_ == Reader::Espeak)
                return "<prosody pitch=\"" + std::to_string(50 + 5 * *n) + "\">";
            auto n = ParseNumber(tag.Find("middle"), -10, 10);
            if (!n) n = ParseNumber(tag.Find("absmiddle"), -10, 10);
            if (n)
                return "<prosody pitch=\"" + std::string(*n < 0 ? "-" : "+") +
                       std::to_string(10 * std::abs(*n)) + "%\">";
            return "";
        }
        case Kind::Volume:
            if (auto n = ParseNumber(tag.Find("level"), 0, 100))
                return "<prosody volume=\"" + std::to_string(*n) + "\">";
            return "";
        case Kind::Rate: {
            // SAPI's rate 10 is three times the default speed, -10 a third of it.
            auto n = ParseNumber(tag.Find("absspeed"), -10, 10);
            if (!n) n = ParseNumber(tag.Find("speed"), -10, 10);
            if (!n) return "";
            int percent = static_cast<int>(std::lround(100.0 * std::pow(3.0, *n / 10.0)));
            return "<prosody rate=\"" + std::to_string(percent) + "%\">";
        }
        }
        return "";
    }

    void Open(OpenElement e) {
        e.start = out_.size();
        out_ += e.open;
        open_.push_back(std::move(e));
    }

    void CloseTop() {
        const OpenElement& top = open_.back();
        if (out_.size() == top.start + top.open.size()) {
            out_.resize(top.start); // nothing inside: leave the element out
            if (sources_ && sources_->size() > out_.size()) sources_->resize(out_.size());
        } else {
            out_ += top.close;
        }
        open_.pop_back();
    }

    // Closes the innermost open element of this kind; elements opened inside it are closed
    // with it and opened again after it, so that the SSML stays well formed.
    void Close(Kind kind) {
        auto it =
            std::find_if(open_.rbegin(), open_.rend(), [&](const OpenElement& e) { return e.kind == kind; });
        if (it == open_.rend()) return;
        const size_t index = open_.size() - 1 - (it - open_.rbegin());
        std::vector<OpenElement> inner(open_.begin() + index + 1, open_.end());
        while (open_.size() > index)
            CloseTop();
        for (auto& e : inner)
            Open(std::move(e));
    }

    Reader reader_;
    std::string_view voiceOverride_;
    std::string_view voiceInUse_;
    std::string out_;
    std::vector<OpenElement> open_;
    std::vector<size_t>* sources_;
};

// Reads the tokens into pieces; the elements open at each point are kept as a stack.
class PieceCutter {
  public:
    explicit PieceCutter(const std::vector<uint32_t>& units) : units_(units) {}

    std::vector<SpeechPiece> Run(const std::vector<Token>& tokens) {
        for (size_t i = 0; i < tokens.size(); ++i) {
            const Token& t = tokens[i];
            if (!t.isTag)
                Text(t, SpeechPiece::Part::None);
            else if (t.tag.name == "partofsp" && !t.tag.closing)
                i += PartOfSpeech(tokens, i);
            else
                Element(t.tag);
        }
        return std::move(pieces_);
    }

  private:
    struct Open {
        Kind kind;
        double factor; // the rate, pitch or volume it sets; 1 for emphasis
    };

    uint32_t Unit(size_t at) const { return units_[std::min(at, units_.size() - 1)]; }

    // The prosody the open elements give: the innermost of each kind holds.
    SpeechPiece Current() const {
        SpeechPiece piece;
        bool rate = false, pitch = false, volume = false;
        for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
            switch (it->kind) {
            case Kind::Emph: piece.emphasis = true; break;
            case Kind::Rate: if (!rate) piece.rate = it->factor, rate = true; break;
            case Kind::Pitch: if (!pitch) piece.pitch = it->factor, pitch = true; break;
            case Kind::Volume: if (!volume) piece.volume = it->factor, volume = true; break;
            case Kind::Voice: break;
            }
        }
        return piece;
    }

    void Text(const Token& t, SpeechPiece::Part part) {
        std::vector<size_t> starts;
        const std::u32string text = DecodeEntities(t.text, &starts);
        if (text.empty()) return;
        SpeechPiece piece = Current();
        piece.part = part;
        SpeechPiece* into = &piece;
        if (part == SpeechPiece::Part::None && !pieces_.empty()) { // same prosody: one piece
            SpeechPiece& last = pieces_.back();
            SpeechPiece probe = last;
            probe.text.clear(), probe.sources.clear();
            if (last.silenceMs == 0 && last.part == SpeechPiece::Part::None && probe == piece) into = &last;
        }
        for (size_t i = 0; i < text.size(); ++i) {
            char32_t c = text[i];
            if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = ' ';
            AppendUtf8(into->text, c);
            into->sources.resize(into->text.size(), Unit(t.at + starts[i]));
        }
        if (into == &piece) pieces_.push_back(std::move(piece));
    }

    // <partofsp part="...">WORD</partofsp>: returns how many tokens after the start tag it used.
    size_t PartOfSpeech(const std::vector<Token>& tokens, size_t at) {
        if (!CompletePartOfSpeech(tokens, at)) return 0;
        const std::u32string* part = tokens[at].tag.Find("part");
        const SpeechPiece::Part kind = part && EqualsIgnoringCase(Trim(*part), "noun")   ? SpeechPiece::Part::Noun
                                       : part && EqualsIgnoringCase(Trim(*part), "verb") ? SpeechPiece::Part::Verb
                                                                                          : SpeechPiece::Part::None;
        Text(tokens[at + 1], kind);
        return 2;
    }

    void Element(const Tag& tag) {
        const std::string& n = tag.name;
        if (n == "silence") {
            if (tag.closing) return;
            if (auto ms = ParseNumber(tag.Find("msec"), 0, MaxSilenceMs); ms && *ms > 0) {
                SpeechPiece silence;
                silence.silenceMs = *ms;
                pieces_.push_back(std::move(silence));
            }
            return;
        }
        const Kind kind = KindOf(n);
        if (kind == Kind(-1)) return;
        if (tag.closing) {
            auto it = std::find_if(open_.rbegin(), open_.rend(), [&](const Open& e) { return e.kind == kind; });
            if (it != open_.rend()) open_.erase(std::next(it).base());
            return;
        }
        if (kind == Kind::Emph && tag.empty) return;
        double factor = 1;
        if (kind == Kind::Rate) {
            auto v = ParseNumber(tag.Find("absspeed"), -10, 10);
            if (!v) v = ParseNumber(tag.Find("speed"), -10, 10);
            if (!v) return;
            factor = std::pow(3.0, *v / 10.0);
        } else if (kind == Kind::Pitch) {
            auto v = ParseNumber(tag.Find("middle"), -10, 10);
            if (!v) v = ParseNumber(tag.Find("absmiddle"), -10, 10);
            if (!v) return;
            factor = std::pow(2.0, *v / 20.0);
        } else if (kind == Kind::Volume) {
            auto v = ParseNumber(tag.Find("level"), 0, 100);
            if (!v) return;
            factor = *v / 100.0;
        }
        open_.push_back({kind, factor});
    }

    const std::vector<uint32_t>& units_;
    std::vector<Open> open_;
    std::vector<SpeechPiece> pieces_;
};

} // namespace

std::vector<SpeechPiece> SapiXmlToPieces(std::u16string_view sapi) {
    std::vector<uint32_t> units;
    const std::u32string input = DecodeUtf16(sapi, &units);
    units.push_back(static_cast<uint32_t>(sapi.size()));
    std::vector<SpeechPiece> pieces = PieceCutter(units).Run(Tokenize(input));
    std::erase_if(pieces, [](const SpeechPiece& p) { return p.silenceMs == 0 && p.text.empty(); });
    return pieces;
}

std::optional<std::string> EspeakVoiceForSapiName(std::string_view sapiName) {
    std::u32string name;
    for (unsigned char c : sapiName)
        name.push_back(c);
    for (const VoiceRow& row : VoiceTable)
        if (EqualsIgnoringCase(Trim(name), row.sapiName)) return std::string(row.espeakVoice);
    return std::nullopt;
}

std::string SapiXmlToSsml(std::u16string_view sapi, std::string_view voiceOverride,
                          std::vector<uint32_t>* sources, std::string_view voiceInUse) {
    if (!sources) {
        const std::u32string input = DecodeUtf16(sapi);
        return Translator(Reader::Espeak, voiceOverride, nullptr, voiceInUse)
            .Run(Tokenize(input), input.size());
    }
    std::vector<uint32_t> units;
    const std::u32string input = DecodeUtf16(sapi, &units);
    units.push_back(static_cast<uint32_t>(sapi.size()));
    std::vector<size_t> byteSources;
    std::string ssml = Translator(Reader::Espeak, voiceOverride, &byteSources, voiceInUse)
                           .Run(Tokenize(input), input.size());
    sources->clear();
    for (size_t i = 0; i < ssml.size(); ++i)
        if ((static_cast<unsigned char>(ssml[i]) & 0xC0) != 0x80) // the first byte of a character
            sources->push_back(units[std::min(byteSources[i], units.size() - 1)]);
    return ssml;
}

std::string SapiXmlToServiceSsml(std::u16string_view sapi, std::vector<ServiceWord>* words,
                                 int* leadPauseMs) {
    if (!words) {
        const std::u32string input = DecodeUtf16(sapi);
        return "<speak>" + Translator(Reader::SpeechService).Run(Tokenize(input), input.size()) + "</speak>";
    }
    std::vector<uint32_t> units;
    const std::u32string input = DecodeUtf16(sapi, &units);
    units.push_back(static_cast<uint32_t>(sapi.size()));
    std::vector<size_t> sources; // of each byte of body
    const std::string body =
        Translator(Reader::SpeechService, {}, &sources).Run(Tokenize(input), input.size());
    // The SAPI text a byte of body comes from begins at unitOf(byte) and ends before endOf(byte).
    const auto unitOf = [&](size_t byte) { return units[std::min(sources[byte], units.size() - 1)]; };
    const auto endOf = [&](size_t byte) {
        return std::max(unitOf(byte) + 1, units[std::min(sources[byte] + 1, units.size() - 1)]);
    };

    words->clear();
    int lead = 0;
    std::string out = "<speak>";
    bool inWord = false;
    for (size_t i = 0; i < body.size();) {
        if (body[i] == '<') { // our own markup: only a break matters here
            const size_t end = body.find('>', i) + 1;
            const std::string_view tag = std::string_view(body).substr(i, end - i);
            if (tag.starts_with("<break time=\"")) {
                const int ms = std::atoi(tag.data() + 13);
                (words->empty() ? lead : words->back().pauseAfterMs) += ms;
            }
            out += tag;
            i = end;
            continue;
        }
        const bool blank = body[i] == ' ' || body[i] == '\t' || body[i] == '\n' || body[i] == '\r';
        if (blank) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            out += "<mark name=\"" + std::string(ServiceWordMarkPrefix) + std::to_string(words->size()) + "\"/>";
            words->push_back({unitOf(i), endOf(i), 0});
        } else {
            words->back().end = std::max(words->back().end, endOf(i));
        }
        out += body[i++];
    }
    if (leadPauseMs) *leadPauseMs = lead;
    return out + "</speak>";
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
