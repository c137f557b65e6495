/*
 * Folds characters to ASCII for engines that read plain text, and passes samples on with their
 * words. SampleHandOver queues the expected words, tells those that fall in a block before handing
 * it on, and leaves later ones for the next block or for TellRest at the end.
 */
#include "speech/TextShaping.h"

#include <algorithm>

#include "platform/Codepage1252.h"

namespace pathwend {
namespace {

// The plain letters of U+00C0..U+00FF; a blank for the two signs among them.
constexpr std::string_view Latin1Letters[64] = {
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I",  "I",
    "D", "N", "O", "O", "O", "O", "O",  " ", "O", "U", "U", "U", "U", "Y", "Th", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",
    "d", "n", "o", "o", "o", "o", "o",  " ", "o", "u", "u", "u", "u", "y", "th", "y",
};

// Printable ASCII, each character standing for itself.
constexpr char Printable[] = " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                             "abcdefghijklmnopqrstuvwxyz{|}~";

} // namespace

char32_t NextCodePoint(std::string_view text, size_t& at) {
    char32_t c = 0;
    // PlainAscii turns this replacement character into a blank, so badly formed bytes do not reach
    // an engine that is fed through it.
    return DecodeUtf8(text, at, c) ? c : U'\uFFFD';
}

std::string_view PlainAscii(char32_t c) {
    // The view points into a static table and is not terminated after its one character; 'A'
    // (0x41) is at index 33.
    if (c >= 0x20 && c < 0x7F) return std::string_view(Printable + (c - 0x20), 1);
    if (c >= 0xC0 && c <= 0xFF) return Latin1Letters[c - 0xC0];
    switch (c) {
    case U'\u2018': // single quotes
    case U'\u2019':
    case U'\u201A':
    case U'\u201B':
    case U'\u2032': // prime
        return "'";
    case U'\u201C': // double quotes
    case U'\u201D':
    case U'\u201E':
    case U'\u2033': // double prime
    case U'\u00AB': // angle quotes
    case U'\u00BB':
        return "\"";
    case U'\u2013': // en, em and horizontal dash, minus sign
    case U'\u2014':
    case U'\u2015':
    case U'\u2212':
        return ", ";
    case U'\u2026':
        return "...";
    default:
        return " ";
    }
}

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    // Only A to Z change, whatever the locale, so the bytes of multi-byte UTF-8 characters stay
    // intact.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return lower;
}

bool SampleHandOver::Hand(std::span<const int16_t> samples) {
    const int64_t end = position_ + static_cast<int64_t>(samples.size());
    // The end is exclusive: with position 0 and a block of 512, a word at 511 is told now and one
    // at 512 before the next block.
    while (!pending_.empty() && pending_.front().sample < end) {
        const SpokenWord word = pending_.front();
        // Removed before it is told, so a word sink that throws does not leave the word queued.
        pending_.pop_front();
        (*words_)(word);
    }
    // Advanced before the sink is called, so the block counts even when the sink returns false or
    // throws.
    position_ = end;
    return sink_(samples);
}

void SampleHandOver::TellRest() {
    while (!pending_.empty()) {
        SpokenWord word = pending_.front();
        pending_.pop_front();
        // A word expected at 5000 when 4800 samples were handed is told at 4800.
        word.sample = std::min(word.sample, position_);
        (*words_)(word);
    }
}

} // namespace pathwend
