#pragma once
// UTF-16 files as Windows editors save them, for tests of what reads them.
#include <string>
#include <string_view>

namespace pathwend::test {

// The bytes of text in UTF-16, little- or big-endian, after its byte order mark.
inline std::string Utf16Bytes(std::u16string_view text, bool little) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += little ? low : high;
        bytes += little ? high : low;
    }
    return bytes;
}

} // namespace pathwend::test
