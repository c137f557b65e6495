// The settings file's reader and writer on any file contents: reading never fails, a write
// changes the one key it names and nothing that another key reads, and a file's encoding (a
// byte order mark's) round-trips.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ProfileFile.h"

namespace {

// Names the program could use: letters and digits, possibly with inner blanks.
std::string Name(FuzzedDataProvider& input) {
    std::string name = input.ConsumeRandomLengthString(12);
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        c = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 "[u % 63];
    }
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return "Key";
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

// Shows what went wrong before stopping: the names, the file before and after.
[[noreturn]] void Fail(const char* what, const std::string& section, const std::string& key,
                       const std::string& file, const std::string& written) {
    const auto show = [](const std::string& text) {
        for (unsigned char c : text)
            std::fprintf(stderr, c >= 32 && c < 127 && c != '\\' ? "%c" : "\\x%02X", c);
        std::fprintf(stderr, "\n");
    };
    std::fprintf(stderr, "%s: [%s] %s\nbefore: ", what, section.c_str(), key.c_str());
    show(file);
    std::fprintf(stderr, "after:  ");
    show(written);
    std::abort();
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string section = Name(input);
    const std::string key = Name(input);
    const std::string otherSection = Name(input);
    const std::string otherKey = Name(input);
    const int32_t value = input.ConsumeIntegral<int32_t>();
    const std::string file = input.ConsumeRemainingBytesAsString();

    // A file with a byte order mark comes back byte for byte from its text...
    const pathwend::ProfileText decoded = pathwend::DecodeProfileText(file);
    if (pathwend::EncodeProfileText(decoded) != file)
        Fail("the encoding does not round-trip", section, key, file, file);
    // ...and a key written into its text reads back from the file it is saved as.
    pathwend::ProfileText changed = decoded;
    changed.text = pathwend::ProfileSetString(decoded.text, section, key, std::to_string(value));
    const std::string saved = pathwend::EncodeProfileText(changed);
    if (pathwend::ProfileParseInteger(
            pathwend::ProfileGetString(pathwend::DecodeProfileText(saved).text, section, key), value ^ 1) !=
        value)
        Fail("the key does not read back from the encoded file", section, key, file, saved);

    (void)pathwend::ProfileParseInteger(pathwend::ProfileGetString(file, section, key), 7);
    const auto otherBefore = pathwend::ProfileGetString(file, otherSection, otherKey);

    const std::string written = pathwend::ProfileSetString(file, section, key, std::to_string(value));
    // The key reads back as written...
    if (pathwend::ProfileParseInteger(pathwend::ProfileGetString(written, section, key), value ^ 1) != value)
        Fail("the key does not read back", section, key, file, written);
    // ...and every other key reads as before.
    if (!(SameName(section, otherSection) && SameName(key, otherKey)) &&
        pathwend::ProfileGetString(written, otherSection, otherKey) != otherBefore)
        Fail(("another key changed: [" + otherSection + "] " + otherKey).c_str(), section, key, file,
             written);
    return 0;
}
