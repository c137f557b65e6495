#pragma once
// Where the caret goes for Next and Previous (the desktop's media keys): paragraph starts in the
// view's text. A paragraph is a line up to its line feed; blank lines are passed over, as the
// read pass passes over them.
#include <cstdint>
#include <string_view>

namespace pathwend {

// The start of the first non-blank paragraph after the one holding position from; from itself
// when none follows.
int32_t NextParagraphStart(std::string_view text, int32_t from);
// The start of the last non-blank paragraph before the one holding position from; 0 when none
// precedes it.
int32_t PreviousParagraphStart(std::string_view text, int32_t from);

} // namespace pathwend
