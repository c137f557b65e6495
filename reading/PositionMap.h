#pragma once
// Where the text the voice hears came from in the book. Every step between the view and the
// voice (the paragraph rules, the cutter, the envelope, the line-break strip, the sentence rules)
// rewrites text; a PositionMap follows one text through such rewrites and answers, for any
// range of the result, the range of the original that produced it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/PronunciationRules.h"

namespace pathwend {

// A range [begin, end) of positions; empty when begin == end.
struct TextSpan {
    int32_t begin = 0;
    int32_t end = 0;
    bool Empty() const { return end <= begin; }
    int32_t Length() const { return end - begin; }
    friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

// Follows a text through rewrites. The map is a list of pieces of the rewritten text: a copied
// piece maps byte for byte, a replaced piece maps as a whole to the original range it replaced.
// It costs memory and time proportional to the number of replacements, never to the text's
// length; the order of the text is never changed by a rewrite, so the map is monotone.
class PositionMap {
  public:
    // The unchanged text of the given length.
    explicit PositionMap(size_t length = 0);

    // Length of the rewritten text.
    size_t Length() const { return length_; }

    // Every occurrence of find at hits (positions in the text as it is now, ascending and not
    // overlapping, as ReplaceAll makes them) was replaced by replacement. What find and
    // replacement share at their start and end stays mapped byte for byte ("Hrodwin III" ->
    // " Hrodwin the third" maps "the third" to "III").
    void Replace(std::string_view find, std::string_view replacement, std::span<const size_t> hits);
    // length new bytes (markup) were put in at at; they come from nothing in the original.
    void Insert(size_t at, size_t length);
    // The single bytes at positions (ascending) were removed.
    void Erase(std::span<const size_t> positions);
    // Only [begin, end) of the text is kept (clamped to the text).
    void Keep(size_t begin, size_t end);

    // The range of the original that produced [begin, end) of the rewritten text (clamped to
    // it). A range of only inserted bytes gives the empty range where they were inserted.
    std::pair<size_t, size_t> SourceOf(size_t begin, size_t end) const;

    // A ReplacementObserver that records a rule chain's replacements in this map.
    ReplacementObserver Observer();

  private:
    struct Edit {
        size_t at;
        size_t length;
        size_t newLength;
    };
    struct Piece {
        size_t out;    // where it starts in the rewritten text; it ends where the next one starts
        size_t src;    // the original range it comes from
        size_t srcEnd; // (for a copied piece, as long as the piece)
        bool copied;
    };
    void Apply(std::span<const Edit> edits);
    size_t PieceIndex(size_t pos) const; // the piece holding pos < length_
    size_t PieceEnd(size_t index) const;
    size_t SourcePoint(size_t pos) const; // where pos falls in the original, for empty ranges

    size_t length_;
    std::vector<Piece> pieces_;
    std::vector<Edit> edits_; // scratch, kept to spare allocations
};

// One sentence of a read pass and where it came from: the book paragraph it was cut from, the
// paragraph rules' map and the sentence's own map (from the text the voice hears back to the
// paragraph rules' result). Lives as long as the sentence is spoken.
class SentenceOrigin {
  public:
    SentenceOrigin(std::string_view bookParagraph, int32_t paragraphStart, const PositionMap& paragraphMap,
                   size_t sentenceOffset, PositionMap sentenceMap, int32_t notBefore);

    // The sentence's own text in the view (positions of the view's text): from its first to its
    // last byte that the book holds, never starting before the end of the previous sentence.
    TextSpan Book() const { return book_; }
    // The view's text of Book().
    std::string_view BookText() const {
        return paragraph_.substr(static_cast<size_t>(book_.begin - paragraphStart_),
                                 static_cast<size_t>(book_.Length()));
    }
    // The whole words of the book that produced [begin, end) of the spoken text (positions in the
    // SAPI text handed to the voice), inside Book(); an empty span when they come from no book
    // text (markup, a word the rules put in) or the range lies past the end of the text.
    TextSpan BookWords(size_t begin, size_t end) const;

  private:
    std::string_view paragraph_;
    int32_t paragraphStart_;
    const PositionMap* paragraphMap_;
    size_t sentenceOffset_;
    PositionMap sentenceMap_;
    TextSpan book_;
};

// Whether a byte belongs to a word: a letter (Windows-1252's accented ones too), a digit or an
// apostrophe.
bool IsWordByte(char c);

// span widened to whole words of text (a word: letters, digits and apostrophes) and narrowed to
// drop blanks at its ends; an empty span stays empty.
TextSpan WholeWords(std::string_view text, TextSpan span);

} // namespace pathwend
