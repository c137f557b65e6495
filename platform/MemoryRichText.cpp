#include "platform/RichTextView.h"

#include <algorithm>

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
    selLength_ = std::clamp(length, 0, TextLength() - selStart_);
}

int32_t MemoryRichText::FindText(const std::string& what, int32_t start, int32_t count) const {
    if (what.empty() || start < 0 || start > TextLength() || count <= 0) return -1;
    const size_t end = std::min<size_t>(text_.size(), static_cast<size_t>(start) + static_cast<size_t>(count));
    const size_t found = text_.find(what, static_cast<size_t>(start));
    if (found == std::string::npos || found + what.size() > end) return -1;
    return static_cast<int32_t>(found);
}

} // namespace pathwend
