/*
 * Keeps the in-memory view's text and selection, clamping each position and length so that the
 * selection stays inside the text.
 */
#include "platform/RichTextView.h"

#include <algorithm>
#include <string_view>

namespace pathwend {

void MemoryRichText::SetText(std::string text) {
    text_ = std::move(text);
    selStart_ = 0;
    selLength_ = 0;
}

void MemoryRichText::SetSelStart(int32_t pos) {
    selStart_ = std::clamp(pos, 0, TextLength());
    selLength_ = 0;
}

void MemoryRichText::SetSelLength(int32_t length) {
    // The limit depends on selStart_, so the start is set first: in 10 characters with the start
    // at 8, a length of 5 becomes 2.
    selLength_ = std::clamp(length, 0, TextLength() - selStart_);
}

int32_t MemoryRichText::FindText(const std::string& what, int32_t start, int32_t count) const {
    if (what.empty() || start < 0 || start > TextLength() || count <= 0) return -1;
    // Only the window is searched, so a short search near the caret stays cheap in a long book.
    const size_t end =
        std::min<size_t>(text_.size(), static_cast<size_t>(start) + static_cast<size_t>(count));
    // A match must lie wholly inside the window; one running past its end is not found.
    const std::string_view window = std::string_view(text_).substr(static_cast<size_t>(start), end - start);
    const size_t offset = window.find(what);
    if (offset == std::string_view::npos) return -1;
    return start + static_cast<int32_t>(offset);
}

} // namespace pathwend
