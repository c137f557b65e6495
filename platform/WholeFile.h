#pragma once
// Reading a whole file, shared by the book loader and the settings file.
#include <optional>
#include <string>

namespace pathwend {

// The file's bytes, or nullopt when it cannot be opened or read (a directory included); then
// *error, when given, holds the errno value (ENOENT: no such file).
std::optional<std::string> ReadWholeFile(const std::string& path, int* error = nullptr);

} // namespace pathwend
