/*
 * Walks the pieces once, gathering their characters into one open stretch that is closed and
 * stored whenever a blank, a change of prosody or a silence calls for a cut. Whether a blank cuts
 * is judged from the text gathered before it: its last mark and its length. Text, sources and
 * marks grow together, so a byte index into one is valid in the others.
 */
#include "speech/festival/Stretches.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "speech/TextShaping.h"

namespace pathwend {
namespace {

// A sentence this long is cut after its next clause mark, and one half as long again at its next
// blank: Festival's front end takes time that grows with an utterance's length before the first
// phrase can sound.
constexpr size_t LongSentenceBytes = 300;
constexpr size_t VeryLongSentenceBytes = 450;

// The mark that ends the text, before closing quotes or brackets; 0 for none.
char FinalMark(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == '"' || text[end - 1] == '\'' || text[end - 1] == ')'))
        --end;
    // Empty text, or nothing but closing quotes and brackets: the read of text[end - 1] below
    // needs at least one byte.
    if (end == 0) return 0;
    const char mark = text[end - 1];
    if (mark != '.') return std::string_view(",;:!?").find(mark) == std::string_view::npos ? 0 : mark;
    // "Mr. Smith": the full stop of a title does not end the sentence.
    size_t word = end - 1;
    // For "Mr." end is 3 and word goes from 2 to 0, leaving "Mr" to look up; for "5." nothing is
    // left, which matches no title.
    while (word > 0 && std::isalpha(static_cast<unsigned char>(text[word - 1])))
        --word;
    static const std::string_view titles[] = {"Mr", "Mrs",  "Ms",  "Dr",  "St", "Jr",  "Sr",
                                              "Mt", "Capt", "Col", "Gen", "Lt", "Rev", "Prof"};
    const std::string_view before(text.data() + word, end - 1 - word);
    return std::find(std::begin(titles), std::end(titles), before) != std::end(titles) ? 0 : mark;
}

bool EndsSentence(const std::string& text) {
    const char mark = FinalMark(text);
    return mark == '.' || mark == '!' || mark == '?';
}

bool CutsHere(const std::string& text) {
    return EndsSentence(text) || (text.size() >= LongSentenceBytes && FinalMark(text) != 0) ||
           text.size() >= VeryLongSentenceBytes;
}

bool Speakable(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c); });
}

} // namespace

std::vector<Stretch> CutIntoStretches(const std::vector<SpeechPiece>& pieces, const VoiceParams& voice,
                                      int sampleRate) {
    const double listenerSpeed = ClampedRate(voice) / double(DefaultRate);
    const double listenerGain = ClampedVolume(voice) / double(DefaultVolume);
    std::vector<Stretch> stretches;
    Stretch current;
    // Stores the open stretch if it is speakable, else drops it, and opens an empty one with the
    // same prosody, since a cut at a blank falls inside a piece.
    const auto cut = [&] {
        Stretch next;
        next.speed = current.speed, next.halfTones = current.halfTones, next.gain = current.gain;
        if (Speakable(current.text)) {
            current.endsSentence = EndsSentence(current.text);
            stretches.push_back(std::move(current));
        }
        current = std::move(next);
    };
    for (const SpeechPiece& piece : pieces) {
        if (piece.text.empty()) {
            cut();
            if (!stretches.empty() && !stretches.back().text.empty()) stretches.back().silenceFollows = true;
            Stretch silence;
            silence.silenceSamples = static_cast<int>(std::lround(piece.silenceMs / 1000.0 * sampleRate));
            stretches.push_back(std::move(silence));
            continue;
        }
        const double speed = piece.rate * listenerSpeed;
        // A pitch factor of 2 gives 12 half tones, 0.5 gives -12 and 1 gives 0.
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
            // Read before NextCodePoint moves at on to the next character.
            const uint32_t source = piece.sources[at];
            const std::string_view readable = PlainAscii(NextCodePoint(piece.text, at));
            // Tested only at a blank, so the stop in "3.5" cuts nothing; the blank itself is then
            // skipped, as the new stretch is empty.
            if (readable == " " && CutsHere(current.text)) cut();
            if (readable == " " && current.text.empty()) continue;
            current.text += readable;
            // One character may become several ASCII bytes, each pointing back to the same source.
            current.sources.insert(current.sources.end(), readable.size(), source);
            current.marks.insert(current.marks.end(), readable.size(), marks);
        }
    }
    cut();
    // The last spoken stretch ends the text even without a final mark or with silences after it.
    for (auto last = stretches.rbegin(); last != stretches.rend(); ++last)
        if (!last->text.empty()) {
            last->endsSentence = true;
            break;
        }
    return stretches;
}

} // namespace pathwend
