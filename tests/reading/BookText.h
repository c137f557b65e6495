#pragma once
// Test texts written as the book's typography reads: "″" stands for the double quote (byte 22)
// and "…" for the Windows-1252 ellipsis (byte 85).
#include <string>
#include <string_view>

namespace pathwend::test {

inline std::string Book(std::string_view text) {
    std::string bytes;
    for (size_t i = 0; i < text.size();) {
        if (text.substr(i).starts_with("″")) {
            bytes += '"';
            i += std::string_view("″").size();
        } else if (text.substr(i).starts_with("…")) {
            bytes += '\x85';
            i += std::string_view("…").size();
        } else {
            bytes += text[i++];
        }
    }
    return bytes;
}

} // namespace pathwend::test
