/*
 * Copies a text without the spaces and lower control bytes at its ends.
 */
#include "reading/PathwendUtils.h"

namespace pathwend {

namespace {
bool IsTrimmed(char c) {
    // Unsigned, so that 0x85 compares as 133 and stays, not as a negative number.
    return static_cast<unsigned char>(c) <= 0x20;
}
} // namespace

std::string TrimText(std::string_view text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsTrimmed(text[first]))
        ++first;
    while (last > first && IsTrimmed(text[last - 1]))
        --last;
    return std::string(text.substr(first, last - first));
}

} // namespace pathwend
