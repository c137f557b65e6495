#include "speech/festival/Stretches.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

namespace pathwend {
namespace {

// A clause this long without a clause mark is cut at its next blank, so sound starts soon.
constexpr size_t LongClauseBytes = 240;

// The code point at text[at], advancing at past it; U+FFFD for a malformed byte.
char32_t NextCodePoint(const std::string& text, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const int length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : lead >> 3 == 30 ? 4 : 0;
    if (length == 0 || at + length > text.size()) {
        ++at;
        return 0xFFFD;
    }
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i)
        c = (c << 6) | (byte(at + i) & 0x3F);
    at += length;
    return c;
}

// What Festival reads for a character: ASCII stands for itself, typographic quotes and dashes for
// their plain forms; anything else it would not know is a blank.
std::string_view Readable(char32_t c) {
    static const char ascii[128 - 32 + 1] =
        " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~ ";
    if (c >= 32 && c < 127) return std::string_view(ascii + (c - 32), 1);
    switch (c) {
    case U'\u2018':
    case U'\u2019':
    case U'\u201B':
        return "'";
    case U'\u201C':
    case U'\u201D':
    case U'\u201E':
        return "\"";
    case U'\u2013':
    case U'\u2014':
    case U'\u2015':
    case U'\u2212':
        return "-";
    case U'\u2026':
        return "...";
    default:
        return " ";
    }
}

bool ClauseEnds(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == '"' || text[end - 1] == '\'' || text[end - 1] == ')'))
        --end;
    if (end == 0) return false;
    const char mark = text[end - 1];
    if (mark == ',' || mark == ';' || mark == ':' || mark == '!' || mark == '?') return true;
    if (mark != '.') return false;
    // "Mr. Smith": a short capitalised word before the full stop is taken for an abbreviation.
    size_t word = end - 1;
    while (word > 0 && std::isalpha(static_cast<unsigned char>(text[word - 1])))
        --word;
    const size_t letters = end - 1 - word;
    return !(letters > 0 && letters <= 3 && std::isupper(static_cast<unsigned char>(text[word])));
}

bool Speakable(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c); });
}

} // namespace

std::vector<Stretch> CutIntoStretches(const std::vector<SpeechPiece>& pieces, const VoiceParams& voice,
                                      int sampleRate) {
    const double listenerSpeed = std::clamp(voice.rate, MinRate, MaxRate) / double(DefaultRate);
    const double listenerGain = std::clamp(voice.volume, MinVolume, MaxVolume) / double(DefaultVolume);
    std::vector<Stretch> stretches;
    Stretch current;
    const auto cut = [&] {
        Stretch next;
        next.speed = current.speed, next.halfTones = current.halfTones, next.gain = current.gain;
        if (Speakable(current.text)) {
            if (!stretches.empty() && !stretches.back().text.empty()) stretches.back().clauseFollows = true;
            stretches.push_back(std::move(current));
        }
        current = std::move(next);
    };
    for (const SpeechPiece& piece : pieces) {
        if (piece.text.empty()) {
            cut();
            Stretch silence;
            silence.silenceSamples = static_cast<int>(std::lround(piece.silenceMs / 1000.0 * sampleRate));
            stretches.push_back(std::move(silence));
            continue;
        }
        const double speed = piece.rate * listenerSpeed;
        const double halfTones = 12 * std::log2(piece.pitch);
        const double gain = piece.volume * listenerGain;
        if (current.speed != speed || current.halfTones != halfTones || current.gain != gain) {
            cut();
            current.speed = speed, current.halfTones = halfTones, current.gain = gain;
        }
        const uint8_t marks = (piece.emphasis ? Emphasised : 0) |
                              (piece.part == SpeechPiece::Part::Noun ? SaidAsNoun : 0) |
                              (piece.part == SpeechPiece::Part::Verb ? SaidAsVerb : 0);
        for (size_t at = 0; at < piece.text.size();) {
            const uint32_t source = piece.sources[at];
            const std::string_view readable = Readable(NextCodePoint(piece.text, at));
            if (readable == " " && (ClauseEnds(current.text) || current.text.size() >= LongClauseBytes))
                cut();
            if (readable == " " && current.text.empty()) continue;
            current.text += readable;
            current.sources.insert(current.sources.end(), readable.size(), source);
            current.marks.insert(current.marks.end(), readable.size(), marks);
        }
    }
    cut();
    for (auto last = stretches.rbegin(); last != stretches.rend(); ++last)
        if (!last->text.empty()) {
            last->textEnds = true;
            break;
        }
    return stretches;
}

} // namespace pathwend
