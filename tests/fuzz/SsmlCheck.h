#pragma once
// What the engine may be handed: well formed SSML made only of the elements we produce, text
// escaped, and phoneme input only as the homograph table writes it. Aborts otherwise.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace pathwend::fuzz {

// phonemes: whether phoneme input of the homograph table may appear (espeak-ng); the speech
// service gets none. marks: how many of our word marks ("w0", "w1", ... in order) must appear.
inline void CheckSsml(std::string_view ssml, bool phonemes = true, size_t marks = 0) {
    static constexpr std::string_view kElements[] = {"speak", "voice", "break", "emphasis", "prosody"};
    size_t marksSeen = 0;
    std::vector<std::string_view> open;
    for (size_t i = 0; i < ssml.size(); ++i) {
        const char c = ssml[i];
        if (c == '>') std::abort(); // a bare '>' outside a tag
        if (c == '&') {
            const std::string_view rest = ssml.substr(i);
            if (!rest.starts_with("&amp;") && !rest.starts_with("&lt;") && !rest.starts_with("&gt;") &&
                !rest.starts_with("&quot;") && !rest.starts_with("&apos;"))
                std::abort();
            continue;
        }
        if (ssml.substr(i).starts_with("[[")) {
            if (!phonemes) std::abort();
            const size_t end = ssml.find("]]", i + 2);
            if (end == std::string_view::npos) std::abort();
            for (char p : ssml.substr(i + 2, end - i - 2))
                if (std::string_view("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789@'#,:")
                        .find(p) == std::string_view::npos)
                    std::abort();
            i = end + 1;
            continue;
        }
        if (c != '<') continue;
        const size_t end = ssml.find('>', i);
        if (end == std::string_view::npos) std::abort();
        std::string_view tag = ssml.substr(i + 1, end - i - 1);
        i = end;
        const bool closing = tag.starts_with('/');
        const bool empty = tag.ends_with('/');
        if (closing) tag.remove_prefix(1);
        const std::string_view name = tag.substr(0, tag.find_first_of(" /"));
        if (name == "mark" && !closing) {
            if (tag != "mark name=\"w" + std::to_string(marksSeen++) + "\"/") std::abort();
            continue;
        }
        bool known = false;
        for (std::string_view element : kElements)
            known = known || name == element;
        if (!known) std::abort();
        if (closing) {
            if (open.empty() || open.back() != name) std::abort();
            open.pop_back();
        } else if (!empty) {
            open.push_back(name);
        }
    }
    if (!open.empty() || marksSeen != marks) std::abort();
}

} // namespace pathwend::fuzz
