// A listener's pronunciation lexicon is any file: reading it never fails, what it keeps is an entry
// with a grapheme and IPA the engines can write, and its matches in any text are whole words,
// in order, never overlapping.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "speech/Lexicon.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool IsWordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first half as the lexicon, the second as a text it is matched in.
    const std::string_view pls = input.substr(0, size / 2), text = input.substr(size / 2);
    std::vector<std::string> problems;
    const pathwend::Lexicon lexicon = pathwend::Lexicon::Read(pls, "fuzz.pls", &problems);
    for (const pathwend::LexiconEntry& entry : lexicon.Entries()) {
        Check(!entry.graphemes.empty() && !entry.ipa.empty());
        Check(!pathwend::IpaToCmu(entry.ipa).empty());
        pathwend::RewriteIpa(entry.ipa, "'", ",", [](std::string_view s) { return s; });
    }
    size_t last = 0;
    for (const pathwend::Lexicon::Match& m : lexicon.Matches(text)) {
        Check(m.from >= last && m.from < m.to && m.to <= text.size() && m.entry);
        Check(m.from == 0 || !IsWordByte(static_cast<unsigned char>(text[m.from - 1])));
        Check(m.to == text.size() || !IsWordByte(static_cast<unsigned char>(text[m.to])));
        last = m.to;
    }
    return 0;
}
