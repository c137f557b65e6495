#pragma once
// What the speech benchmarks share: the paragraph they read, a sentence of it as the reading
// pipeline wraps it, the espeak-ng program as the yardstick, and their arithmetic.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace pathwend::bench {

inline const char* const Paragraph[] = {
    "The road wound down from the hills toward the river, and the evening light lay gold upon the water.",
    "She stopped at the gate and looked back at the house.",
    "Nobody had followed her.",
    "The wind rose a little, carrying the smell of rain from the west.",
    "She drew her cloak about her and walked on.",
};

// A sentence of plain ASCII in the voice element every sentence of the book is wrapped in.
inline std::u16string AsSapi(const char* sentence) {
    std::u16string s = u"<VOICE REQUIRED=\"Name=Microsoft Sam\">";
    for (const char* c = sentence; *c; ++c)
        s.push_back(static_cast<unsigned char>(*c));
    return s + u"</VOICE>";
}

// Speaks text with the espeak-ng program, as a listener without the reader would.
inline void RunEspeak(const std::string& text) {
    const char* argv[] = {"espeak-ng", "-v", "en-us", text.c_str(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "espeak-ng", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        throw std::runtime_error("cannot run espeak-ng");
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("espeak-ng failed");
}

inline double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace pathwend::bench
