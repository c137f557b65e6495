#pragma once
// Test texts with places marked in them: '|' marks the caret and '^' the place it should reach;
// neither is part of the text.
#include <cstdint>
#include <string>
#include <string_view>

namespace pathwend::test {

struct Marked {
    std::string text;
    int32_t caret = 0, target = 0;
};

inline Marked Parse(std::string_view marked) {
    Marked m;
    for (char c : marked) {
        if (c == '|')
            m.caret = static_cast<int32_t>(m.text.size());
        else if (c == '^')
            m.target = static_cast<int32_t>(m.text.size());
        else
            m.text += c;
    }
    return m;
}

} // namespace pathwend::test
