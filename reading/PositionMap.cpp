/*
 * Traces ranges of a rewritten text back to the original through a list of pieces, and turns
 * spoken ranges into whole words of the book. Rewrites become edits in ascending order, from which
 * one routine rebuilds the list. Positions given to a rewrite are those of the text just before
 * it, so rewrites have to be recorded in the order they happened. A sentence chains two maps, its
 * own and then its paragraph's, and adds the paragraph's start to reach the view.
 */
#include "reading/PositionMap.h"

#include <algorithm>

namespace pathwend {

// An empty text gets no piece, so a piece may be looked up only after an empty list is ruled out.
PositionMap::PositionMap(size_t length) : length_(length) {
    if (length > 0) pieces_.push_back({0, 0, length, true});
}

// Takes the last piece starting at or before pos. The first piece starts at 0, so there is one
// unless the list is empty, where the subtraction would wrap round.
size_t PositionMap::PieceIndex(size_t pos) const {
    const auto after = std::upper_bound(pieces_.begin(), pieces_.end(), pos,
                                        [](size_t p, const Piece& piece) { return p < piece.out; });
    return static_cast<size_t>(after - pieces_.begin()) - 1;
}

size_t PositionMap::PieceEnd(size_t index) const {
    return index + 1 < pieces_.size() ? pieces_[index + 1].out : length_;
}

size_t PositionMap::SourcePoint(size_t pos) const {
    if (pieces_.empty()) return 0;
    if (pos >= length_) return pieces_.back().srcEnd;
    const Piece& piece = pieces_[PieceIndex(pos)];
    // A point inside a replaced piece has no byte of its own in the original; it falls on the
    // start of the replaced range.
    return piece.copied ? piece.src + (pos - piece.out) : piece.src;
}

std::pair<size_t, size_t> PositionMap::SourceOf(size_t begin, size_t end) const {
    begin = std::min(begin, length_);
    end = std::clamp(end, begin, length_);
    if (begin == end) {
        const size_t point = SourcePoint(begin);
        return {point, point};
    }
    const Piece& first = pieces_[PieceIndex(begin)];
    // Looks up the last byte rather than end, which may already belong to the next piece. When
    // "Mr. Hale" has become "Mister Hale", the pieces start at 0, 1 and 6: [2, 4) gives [1, 3),
    // the "r.", and [7, 11) gives [4, 8), the "Hale".
    const Piece& last = pieces_[PieceIndex(end - 1)];
    const size_t from = first.copied ? first.src + (begin - first.out) : first.src;
    const size_t to = last.copied ? last.src + (end - last.out) : last.srcEnd;
    return {from, std::max(from, to)};
}

void PositionMap::Replace(std::string_view find, std::string_view replacement, std::span<const size_t> hits) {
    size_t prefix = 0;
    const size_t shorter = std::min(find.size(), replacement.size());
    while (prefix < shorter && find[prefix] == replacement[prefix])
        ++prefix;
    size_t suffix = 0;
    // The suffix may not reach into the prefix already counted. For "aa" replaced by "aaa" the
    // prefix is 2 and the suffix must stay 0, or the unsigned lengths below would wrap.
    while (suffix < shorter - prefix &&
           find[find.size() - 1 - suffix] == replacement[replacement.size() - 1 - suffix])
        ++suffix;
    edits_.clear();
    for (size_t hit : hits)
        edits_.push_back({hit + prefix, find.size() - prefix - suffix, replacement.size() - prefix - suffix});
    Apply(edits_);
}

void PositionMap::Insert(size_t at, size_t length) {
    const Edit edit{std::min(at, length_), 0, length};
    Apply(std::span(&edit, 1));
}

void PositionMap::Erase(std::span<const size_t> positions) {
    edits_.clear();
    for (size_t pos : positions)
        edits_.push_back({pos, 1, 0});
    Apply(edits_);
}

void PositionMap::Keep(size_t begin, size_t end) {
    begin = std::min(begin, length_);
    end = std::clamp(end, begin, length_);
    // Both edits use positions of the uncut text. Keep(3, 8) on 10 bytes removes [0, 3) and [8,
    // 10), leaving 5 bytes that map to [3, 8).
    const Edit edits[] = {{0, begin, 0}, {end, length_ - end, 0}};
    Apply(edits);
}

// Copies the old pieces between the edits into a new list and puts one replaced piece where an
// edit brings new bytes; a pure removal adds none. For "Mr." to "Mister" in "Mr. Hale" the edit is
// at 1, 2 bytes out and 5 in: the copied "M", a replaced piece for [1, 3), then the copied " Hale"
// from 3 on, 11 bytes in all.
void PositionMap::Apply(std::span<const Edit> edits) {
    std::vector<Piece> result;
    result.reserve(pieces_.size() + 2 * edits.size() + 1);
    size_t index = 0;  // the piece that holds `cursor`
    size_t cursor = 0; // the next position of the old text to carry over
    size_t out = 0;    // the next position of the new text

    // Carries the old text [cursor, until) over unchanged, splitting pieces at its ends.
    auto carry = [&](size_t until) {
        while (cursor < until) {
            while (PieceEnd(index) <= cursor)
                ++index;
            const Piece& piece = pieces_[index];
            const size_t stop = std::min(until, PieceEnd(index));
            const size_t src = piece.copied ? piece.src + (cursor - piece.out) : piece.src;
            // A copied piece can be cut to the exact bytes, but both parts of a split replaced
            // piece keep its whole source range.
            const size_t srcEnd = piece.copied ? src + (stop - cursor) : piece.srcEnd;
            result.push_back({out, src, srcEnd, piece.copied});
            out += stop - cursor;
            cursor = stop;
        }
    };

    for (const Edit& edit : edits) {
        // An edit that starts before the end of the previous one is moved up to it, so no old byte
        // is carried or replaced twice.
        const size_t at = std::clamp(edit.at, cursor, length_);
        const size_t end = std::min(at + edit.length, length_);
        carry(at);
        if (edit.newLength > 0) {
            // Monotone: the source of [at, end) runs from the source of its first byte to that
            // of its last. Found by walking on from `index`, as the edits come in order.
            size_t from = 0;
            size_t to = 0;
            if (at == end) {
                // Bytes put in without removing any get an empty source range, by which
                // SentenceOrigin knows text that the book does not hold.
                from = to = SourcePoint(at);
            } else {
                while (PieceEnd(index) <= at)
                    ++index;
                const Piece& first = pieces_[index];
                from = first.copied ? first.src + (at - first.out) : first.src;
                size_t last = index;
                while (PieceEnd(last) < end)
                    ++last;
                const Piece& piece = pieces_[last];
                to = piece.copied ? piece.src + (end - piece.out) : piece.srcEnd;
            }
            result.push_back({out, from, std::max(from, to), false});
            out += edit.newLength;
        }
        cursor = end;
    }
    carry(length_);
    // The old list and length are read until the last carry, so they are replaced only here.
    pieces_ = std::move(result);
    length_ = out;
}

// The observer holds a pointer to this map: the map must outlive it and stay in place while the
// rule chain runs.
ReplacementObserver PositionMap::Observer() {
    return [this](const ReplacementPair& pair, std::span<const size_t> hits) {
        Replace(pair.Find, pair.Replacement, hits);
    };
}

bool IsWordByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '\'') return true;
    // Windows-1252: the right single quote used as an apostrophe, and the accented letters.
    switch (b) {
    case 0x92:
    case 0x8A:
    case 0x8C:
    case 0x8E:
    case 0x9A:
    case 0x9C:
    case 0x9E:
    case 0x9F:
        return true;
    default:
        // From C0 up the bytes are letters except D7 and F7, the multiplication and division
        // signs.
        return b >= 0xC0 && b != 0xD7 && b != 0xF7;
    }
}

namespace {

bool IsBlankByte(char c) {
    return static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) == 0xA0;
}

} // namespace

// Positions outside the text are clamped. In "Mr. Hale paid" the span [5, 7) widens to [4, 8); a
// span of blanks alone shrinks to an empty one.
TextSpan WholeWords(std::string_view text, TextSpan span) {
    const auto size = static_cast<int32_t>(text.size());
    int32_t begin = std::clamp(span.begin, 0, size);
    int32_t end = std::clamp(span.end, begin, size);
    while (begin < end && IsBlankByte(text[begin]))
        ++begin;
    while (end > begin && IsBlankByte(text[end - 1]))
        --end;
    if (begin == end) return {begin, begin};
    // Both sides of the edge must be word bytes, so a span that begins or ends with a comma does
    // not pull in the word beyond it.
    while (begin > 0 && IsWordByte(text[begin - 1]) && IsWordByte(text[begin]))
        --begin;
    while (end < size && IsWordByte(text[end]) && IsWordByte(text[end - 1]))
        ++end;
    return {begin, end};
}

// Keeps a view of the paragraph and a pointer to its map, so both must outlive this object; the
// sentence's map is its own.
SentenceOrigin::SentenceOrigin(std::string_view bookParagraph, int32_t paragraphStart,
                               const PositionMap& paragraphMap, size_t sentenceOffset,
                               PositionMap sentenceMap, int32_t notBefore)
    : paragraph_(bookParagraph), paragraphStart_(paragraphStart), paragraphMap_(&paragraphMap),
      sentenceOffset_(sentenceOffset), sentenceMap_(std::move(sentenceMap)) {
    // The sentence map's original is the cut sentence; its length is where the map's end lands.
    const size_t sentenceLength = sentenceMap_.SourceOf(0, sentenceMap_.Length()).second;
    const auto [from, to] = paragraphMap_->SourceOf(sentenceOffset_, sentenceOffset_ + sentenceLength);
    const TextSpan words = WholeWords(paragraph_, {static_cast<int32_t>(from), static_cast<int32_t>(to)});
    // A replaced piece maps as a whole and words are widened, so the range can reach back into the
    // previous sentence; notBefore, a view position, stops that. The end then follows, so the
    // length is not negative.
    book_.begin = std::max(paragraphStart_ + words.begin, notBefore);
    book_.end = std::max(book_.begin, paragraphStart_ + words.end);
}

// Goes back in two steps, either of which may find that the range came from inserted bytes. The
// empty answers sit at the sentence's start, so callers must test for emptiness and not use the
// position.
TextSpan SentenceOrigin::BookWords(size_t begin, size_t end) const {
    if (begin >= end || begin >= sentenceMap_.Length()) return {book_.begin, book_.begin};
    const auto [a, b] = sentenceMap_.SourceOf(begin, end);
    if (a == b) return {book_.begin, book_.begin};
    const auto [c, d] = paragraphMap_->SourceOf(sentenceOffset_ + a, sentenceOffset_ + b);
    if (c == d) return {book_.begin, book_.begin};
    const TextSpan words = WholeWords(paragraph_, {static_cast<int32_t>(c), static_cast<int32_t>(d)});
    const TextSpan inBook{std::max(book_.begin, paragraphStart_ + words.begin),
                          std::min(book_.end, paragraphStart_ + words.end)};
    return inBook.Empty() ? TextSpan{book_.begin, book_.begin} : inBook;
}

} // namespace pathwend
