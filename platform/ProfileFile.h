#pragma once
// Settings (INI) files with the semantics of the Windows profile functions: sections and keys
// matched without regard to case, existing keys updated in place, unknown lines kept byte for
// byte, the file created by the first write. Nothing is cached between two operations.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pathwend {

// Pure text operations: inputs and results are the whole file's contents.
// Value of [section] key, or nullopt when the section or key is missing.
std::optional<std::string> ProfileGetString(std::string_view fileText, std::string_view section,
                                            std::string_view key);
// The file's contents with [section] key = value set (section and key added when missing).
std::string ProfileSetString(std::string_view fileText, std::string_view section, std::string_view key,
                             std::string_view value);
// The integer rule: at most 2,047 characters of value; "0x"/"0X" (when longer than two
// characters) or "$" prefix is hexadecimal; leading blanks and a sign allowed; anything else,
// or a value outside the 32-bit signed range, gives the default.
int32_t ProfileParseInteger(std::optional<std::string_view> value, int32_t defaultValue);

// An INI file on disk, opened per operation like the component library's TIniFile.
class TIniFile {
public:
    explicit TIniFile(std::string path);
    const std::string& FileName() const { return path_; }
    // Never fails: a missing file, section or key, or an unusable value gives the default.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;
    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // Writes a decimal value. The file is replaced atomically (new file, then rename), so it is
    // never left half written. Throws std::runtime_error("Unable to write to <full path>") on failure.
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

private:
    std::string path_;
};

// The settings file of a program: its executable path with the extension replaced by ".INI"
// (extension = from the last '.' when no '/' follows it; appended when there is none).
std::string SettingsPathForExecutable(const std::string& executablePath);
// The running program's executable path (/proc/self/exe).
std::string ExecutablePath();

} // namespace pathwend
