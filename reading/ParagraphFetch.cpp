#include "reading/PathwendUtils.h"

namespace pathwend {

std::string GetNextParagraph(RichTextView& view) {
    // Only the distance to the next line feed is searched and copied, so a fetch costs time
    // proportional to the paragraph, not to the book.
    const int32_t start = view.SelLength() != 0 ? view.SelStart() + view.SelLength() : view.SelStart();
    const int32_t count = view.TextLength() - start;
    view.SetSelStart(start);
    const int32_t found = view.FindText("\n", start, count);
    // A book need not end its last paragraph with a line end: what follows the last line feed is
    // a paragraph too, unless it is blank.
    view.SetSelLength(found == -1 ? count : found - start + 1);
    std::string paragraph = view.SelText();
    if (found == -1 && TrimText(paragraph).empty()) {
        view.SetSelStart(start);
        return {};
    }
    return paragraph;
}

} // namespace pathwend
