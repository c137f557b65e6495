/*
 * Works out which parts of a text stand inside double quotes and splits a sentence's voice markup
 * into stretches of narration and quotation. Quotes are paired in the book's text, line by line;
 * each spoken word is then traced back through its SentenceOrigin to a book position and looked up
 * among the pairs. The marks must therefore use the same view positions as the origin.
 */
#include "reading/Quotations.h"

#include <algorithm>

namespace pathwend {

bool InsideQuotationAt(std::string_view text, size_t pos) {
    pos = std::min(pos, text.size());
    const size_t lineFeed = text.rfind('\n', pos == 0 ? 0 : pos - 1);
    const size_t lineStart = lineFeed == std::string_view::npos || lineFeed >= pos ? 0 : lineFeed + 1;
    const std::string_view before = text.substr(lineStart, pos - lineStart);
    // An odd number of quotes before pos on its line means one is open. In He said "go" the
    // opening quote at 8 is itself outside, 9 to 11 are inside, and 12 is outside again.
    return std::count(before.begin(), before.end(), '"') % 2 == 1;
}

QuotationMarks::QuotationMarks(std::string_view text, int32_t lineStart) {
    bool open = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto at = lineStart + static_cast<int32_t>(i);
        if (text[i] == '"') {
            open = !open;
            marks_.push_back({at, open});
        } else if (text[i] == '\n' && open) {
            // A line feed closes a quotation left open, so a missing closing quote cannot turn the
            // next paragraph inside out.
            open = false;
            marks_.push_back({at, false});
        }
    }
}

int32_t QuotationMarks::OpeningOf(int32_t pos) const {
    // The last mark before pos says whether pos is inside.
    const auto after = std::lower_bound(marks_.begin(), marks_.end(), pos,
                                        [](const Mark& mark, int32_t at) { return mark.at < at; });
    if (after == marks_.begin()) return -1;
    const Mark& last = *(after - 1);
    return last.opens ? last.at : -1;
}

bool QuotationMarks::Inside(int32_t pos) const {
    return OpeningOf(pos) >= 0;
}

QuotationMarks QuotationMarksAround(std::string_view text, int32_t at) {
    const size_t pos = std::min(static_cast<size_t>(std::max(at, 0)), text.size());
    // Searching from before pos keeps a line feed with the line it ends; at 0 there is nothing
    // before to search.
    const size_t lineFeed = pos == 0 ? std::string_view::npos : text.rfind('\n', pos - 1);
    const size_t lineStart = lineFeed == std::string_view::npos ? 0 : lineFeed + 1;
    const size_t lineEnd = text.find('\n', pos);
    const size_t end = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
    return QuotationMarks(text.substr(lineStart, end - lineStart), static_cast<int32_t>(lineStart));
}

namespace {

// The view position of the first letter or digit of the book text that produced the spoken word
// at [begin, end); -1 when the word comes from no book text.
int32_t BookLetterOf(const SentenceOrigin& origin, size_t begin, size_t end) {
    const TextSpan words = origin.BookWords(begin, end);
    if (words.Empty()) return -1;
    const std::string_view book = origin.BookText();
    for (int32_t at = words.begin; at < words.end; ++at) {
        const char c = book[static_cast<size_t>(at - origin.Book().begin)];
        // A replaced range may begin with the opening quote, which counts as outside; the first
        // letter after it gives the right side.
        if (IsWordByte(c) && c != '\'' && c != '\x92') return at; // not an apostrophe
    }
    return words.begin;
}

// Whether the tag that ends just before at in text is a start tag ("<emph>", not "</emph>" or
// "<silence/>"); its start, else npos.
size_t StartTagBefore(std::string_view text, size_t at) {
    if (at == 0 || text[at - 1] != '>') return std::string_view::npos;
    const size_t open = text.rfind('<', at - 1);
    // Turns away "<>" as well, so the characters tested next lie inside the tag.
    if (open == std::string_view::npos || open + 1 >= at - 1) return std::string_view::npos;
    if (text[open + 1] == '/' || text[at - 2] == '/') return std::string_view::npos;
    return open;
}

} // namespace

std::vector<VoiceStretch> QuotedStretches(std::string_view sapiXml, const SentenceOrigin& origin,
                                          const QuotationMarks& marks) {
    struct Word {
        size_t begin;
        int32_t quoteAt; // -1: narration; -2: not known (no book text)
    };
    std::vector<Word> words;
    bool inTag = false;
    for (size_t i = 0; i < sapiXml.size();) {
        const char c = sapiXml[i];
        if (inTag || c == '<') {
            // Names and attributes inside tags are not spoken and must not count as words.
            inTag = c != '>';
            ++i;
            continue;
        }
        if (!IsWordByte(c)) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < sapiXml.size() && IsWordByte(sapiXml[end]))
            ++end;
        const int32_t letter = BookLetterOf(origin, i, end);
        words.push_back({i, letter < 0 ? -2 : marks.OpeningOf(letter)});
        i = end;
    }
    // Words the rules put in go with their neighbours.
    for (size_t i = 1; i < words.size(); ++i)
        if (words[i].quoteAt == -2) words[i].quoteAt = words[i - 1].quoteAt;
    // The pass before this one copies forwards and cannot fill unknown words at the very start;
    // this one gives them the value of the first known word.
    for (size_t i = words.size(); i-- > 1;)
        if (words[i - 1].quoteAt == -2) words[i - 1].quoteAt = words[i].quoteAt;

    std::vector<VoiceStretch> stretches;
    for (const Word& word : words) {
        // When no word could be traced, -2 is left and counts as narration.
        const int32_t quoteAt = std::max(word.quoteAt, int32_t{-1});
        // Stretches are told apart by where their quotation opens, so two quotations in a row stay
        // two stretches.
        if (!stretches.empty() && stretches.back().quoteAt == quoteAt) continue;
        size_t at = word.begin;
        // Start tags directly before the word move with it; otherwise the cut would part a start
        // tag from the text it encloses.
        for (size_t tag = StartTagBefore(sapiXml, at); tag != std::string_view::npos;
             tag = StartTagBefore(sapiXml, at))
            at = tag;
        // Whatever comes before the first word belongs to the first stretch, so the stretches
        // cover the text from 0.
        if (stretches.empty()) at = 0;
        stretches.push_back({at, quoteAt >= 0, quoteAt});
    }
    // StretchAt takes the front element and so needs at least one stretch, even for text without
    // words.
    if (stretches.empty()) stretches.push_back({});
    return stretches;
}

// Finds the last stretch starting at or before at. The reference points into the vector and is
// good only while that is unchanged.
const VoiceStretch& StretchAt(const std::vector<VoiceStretch>& stretches, size_t at) {
    const auto after =
        std::upper_bound(stretches.begin(), stretches.end(), at,
                         [](size_t pos, const VoiceStretch& stretch) { return pos < stretch.at; });
    return after == stretches.begin() ? stretches.front() : *(after - 1);
}

} // namespace pathwend
