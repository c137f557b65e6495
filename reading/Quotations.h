#pragma once
// Where the book's quotations are, by its own double quotes, and which stretches of a spoken text
// lie inside one. A quotation opens at a double quote and closes at the next one of the same line;
// every line (a paragraph of the view) starts outside any, and one left open at the end of its line
// ends there (a speech over several paragraphs opens each of them with a quote of its own). The
// rules may remove or add quotes in the text the voice hears; only the book's own count here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reading/PositionMap.h"

namespace pathwend {

// Whether position pos of text lies inside a quotation: an odd number of double quotes stand
// between the start of its line (after the last line feed before pos) and pos. So an opening
// quote lies outside its quotation and a closing one inside. Positions past the end count as the
// end.
bool InsideQuotationAt(std::string_view text, size_t pos);

// The double quotes of a stretch of the view's text that starts at a line's start, to answer for
// many positions of it. Positions are the view's.
class QuotationMarks {
  public:
    QuotationMarks() = default;
    // text: the view's text from lineStart on (the start of a line), as far as it is asked about.
    QuotationMarks(std::string_view text, int32_t lineStart);
    // Whether view position pos lies inside a quotation (as InsideQuotationAt).
    bool Inside(int32_t pos) const;
    // The view position of the quote that opened the quotation pos lies inside; -1 outside one.
    int32_t OpeningOf(int32_t pos) const;

  private:
    struct Mark {
        int32_t at;
        bool opens; // opens a quotation, else closes one (a line feed closes one too)
    };
    std::vector<Mark> marks_; // ascending
};

// The marks of the line that holds view position at, for a pass that starts there: from the
// line's start in text (the view's whole text) through the next line feed.
QuotationMarks QuotationMarksAround(std::string_view text, int32_t at);

// A stretch of a spoken text in one kind of voice: from at (a byte of its SAPI 5 XML) up to the
// next stretch's at, or to the end.
struct VoiceStretch {
    size_t at = 0;
    bool dialogue = false; // inside a quotation of the book
    int32_t quoteAt = -1;  // where that quotation's opening quote stands in the view; -1: narration
    friend bool operator==(const VoiceStretch&, const VoiceStretch&) = default;
};

// The stretches of a spoken text by the book's quotation marks. A word of sapiXml (a run of word
// bytes outside tags) is quoted when the first letter or digit of the book text it comes from
// (origin) lies inside a quotation of marks; a word that comes from no book text (the rules put
// it in) goes with the word before it, or the first one with the word after it. A new stretch
// starts at the first word of the other kind, or of another quotation, taking the start tags
// right before that word along. Never empty: the first stretch starts at 0.
std::vector<VoiceStretch> QuotedStretches(std::string_view sapiXml, const SentenceOrigin& origin,
                                          const QuotationMarks& marks);

// The stretch that holds byte at of the spoken text (stretches as QuotedStretches gives them).
const VoiceStretch& StretchAt(const std::vector<VoiceStretch>& stretches, size_t at);

} // namespace pathwend
