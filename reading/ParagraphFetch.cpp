#include "reading/PathwendUtils.h"

namespace pathwend {

std::string GetNextParagraph(RichTextView& view) {
    // Only the distance to the next line feed is searched and copied, so a fetch costs time
    // proportional to the paragraph, not to the book.
    const int32_t start = view.SelLength() != 0 ? view.SelStart() + view.SelLength() : view.SelStart();
    const int32_t count = view.TextLength() - start;
    view.SetSelStart(start);
    const int32_t found = view.FindText("\n", start, count);
    if (found == -1) return {};
    view.SetFocus();
    view.SetSelLength(found - start + 1);
    return view.SelText();
}

} // namespace pathwend
