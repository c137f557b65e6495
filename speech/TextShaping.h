#pragma once
// What the engines that read plain text share in shaping it and in handing their sound on: the
// UTF-8 of the markup's pieces read back, one folding of typographic characters into ASCII, the cut
// of a long sentence's first clause for a sooner first sound, and the hand-over of samples with the
// words told just before the block that holds their start.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>

#include "speech/Synthesizer.h"

namespace pathwend {

// The code point at text[at] of UTF-8 text, at advanced past it; U+FFFD, at advanced past the bad
// bytes, for a sequence that is not well formed. at < text.size().
char32_t NextCodePoint(std::string_view text, size_t& at);

// The ASCII an engine that reads plain English text is given for a character: printable ASCII
// stands for itself; typographic single and double quotes (and the angle quotes, primes) for ' and
// "; the dashes for a clause's comma ", "; the ellipsis for "..."; the Latin-1 letters for their
// plain letters ("e" for e acute, "ss" for sharp s); anything else, controls among them, a blank.
std::string_view PlainAscii(char32_t c);

// text in ASCII letters of lower case where it had capitals; other bytes as they are.
std::string LowerAscii(std::string_view text);

// Where a run of items [from, end) is cut so that its first clause is said on its own and its
// first sound comes sooner: when the run has more than longer items, after the first item k that
// endsClause(k), at least clause items into the run (k >= from + clause - 1) and more than margin
// items before its end (k + margin < end); end when the run is not cut.
template <class EndsClause>
size_t FirstClauseCut(size_t from, size_t end, size_t longer, size_t clause, size_t margin,
                      EndsClause endsClause) {
    if (end - from <= longer) return end;
    for (size_t k = from + clause - 1; k + margin < end; ++k)
        if (endsClause(k)) return k + 1;
    return end;
}

// A text's samples on their way to a sink, block by block, with each word told just before the
// block that holds its start. Words and samples are counted in the text's audio, from its start.
class SampleHandOver {
  public:
    // words may be nullptr: no words are told.
    SampleHandOver(const SampleSink& sink, const WordSink* words) : sink_(sink), words_(words) {}

    // A word to tell before the samples that hold its start; words come in order.
    void Expect(const SpokenWord& word) {
        if (words_) pending_.push_back(word);
    }
    // Tells the words expected that start before the end of samples, then hands samples to the
    // sink; returns what the sink returned. What the sink or the word sink throws goes through.
    bool Hand(std::span<const int16_t> samples);
    // Tells the words still expected, none later than the end of the samples handed.
    void TellRest();
    // Samples handed so far.
    int64_t Position() const { return position_; }

  private:
    const SampleSink& sink_;
    const WordSink* words_;
    std::deque<SpokenWord> pending_;
    int64_t position_ = 0;
};

} // namespace pathwend
