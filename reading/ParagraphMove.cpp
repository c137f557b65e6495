/*
 * Moves a position to the start of the next or previous line that is not blank, searching for line
 * feeds outwards from it.
 */
#include "reading/ParagraphMove.h"

#include <algorithm>

#include "reading/PathwendUtils.h"

namespace pathwend {

namespace {

// The start of the line holding position at.
size_t LineStart(std::string_view text, size_t at) {
    if (at == 0) return 0;
    const size_t feed = text.rfind('\n', at - 1);
    return feed == std::string_view::npos ? 0 : feed + 1;
}

bool BlankLine(std::string_view text, size_t start) {
    const size_t feed = text.find('\n', start);
    return TrimText(text.substr(start, feed == std::string_view::npos ? text.size() - start : feed - start))
        .empty();
}

size_t Clamp(std::string_view text, int32_t position) {
    return std::min(static_cast<size_t>(std::max(position, 0)), text.size());
}

} // namespace

int32_t NextParagraphStart(std::string_view text, int32_t from) {
    for (size_t feed = text.find('\n', Clamp(text, from)); feed != std::string_view::npos;
         feed = text.find('\n', feed + 1))
        if (feed + 1 < text.size() && !BlankLine(text, feed + 1)) return static_cast<int32_t>(feed + 1);
    // Returned as given, without clamping.
    return from;
}

int32_t PreviousParagraphStart(std::string_view text, int32_t from) {
    // Starts from the current line's own start, so a caret in mid-paragraph goes to the paragraph
    // before, not to the start of its own.
    size_t start = LineStart(text, Clamp(text, from));
    while (start > 0) {
        // start - 1 is the line feed ending the line above.
        start = LineStart(text, start - 1);
        if (!BlankLine(text, start)) return static_cast<int32_t>(start);
    }
    return 0;
}

} // namespace pathwend
