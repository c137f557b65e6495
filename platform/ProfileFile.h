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
// Lines end in CR LF, LF or CR. A section line is "[name]"; a key line is "name=value"; lines starting
// with ';' or '#' are comments. Names and values are trimmed of blanks and control whitespace, and
// names match without regard to (ASCII) case. Only the first section of a name counts, as with
// the Windows profile functions.
// Value of [section] key (trimmed; one pair of enclosing quotes removed), or nullopt when the
// section or key is missing.
std::optional<std::string> ProfileGetString(std::string_view fileText, std::string_view section,
                                            std::string_view key);
// The file's contents with [section] key = value set. An existing key keeps its line: only the value
// after '=' changes (the blanks before it stay). A missing key is added after the last key line of its
// section; a missing section is added at the end, after a blank line. Every other byte is kept.
// New lines use the file's own line ending (that of its first line), CR LF when it has none yet.
// Line breaks inside section, key or value are written as blanks, so a value cannot add lines.
std::string ProfileSetString(std::string_view fileText, std::string_view section, std::string_view key,
                             std::string_view value);
// The integer rule: at most 2,047 characters of value; "0x"/"0X" (when longer than two
// characters) or "$" prefix is hexadecimal; leading blanks and a sign allowed; anything else,
// or a value outside the 32-bit signed range, gives the default.
// Examples: " 12" -> 12, "+5" -> 5, "-$10" -> -16, "0x10" -> 16, "-2147483648" -> INT32_MIN;
// "12 ", "0x", "$", "x10", "2147483648" -> default. Hexadecimal is a magnitude like decimal, so
// "0x80000000" and "0xFFFFFFFF" are outside the range and give the default (they do not wrap to
// negative numbers).
int32_t ProfileParseInteger(std::optional<std::string_view> value, int32_t defaultValue);

// How a settings file's text is stored. A file that starts with a byte order mark holds Unicode
// text, which the Windows profile functions read and write back in the file's own encoding;
// every other file is text of 8-bit bytes, taken byte for byte.
enum class ProfileEncoding { Bytes, Utf8Bom, Utf16Le, Utf16Be };

struct ProfileText {
    ProfileEncoding encoding = ProfileEncoding::Bytes;
    std::string text; // what the pure text operations above work on: UTF-8 for a Unicode file
    std::string tail; // a UTF-16 file's odd last byte, kept as it was
};
// The text of a file's bytes: after a UTF-16 BOM (FF FE little-endian, FE FF big-endian) the
// text as UTF-8 (a lone surrogate as its own three bytes, so that nothing is lost); after a
// UTF-8 BOM (EF BB BF) the rest as it is; without a BOM the bytes themselves.
ProfileText DecodeProfileText(std::string_view fileBytes);
// The file's bytes for a text: the inverse of DecodeProfileText, the BOM included, so that
// EncodeProfileText(DecodeProfileText(b)) == b for any bytes b. Bytes of the text that are not
// UTF-8 (a value written by hand) are taken as Windows-1252 in a UTF-16 file.
std::string EncodeProfileText(const ProfileText& text);

// The largest settings file read or written: far beyond any settings the program keeps, small
// enough that reading it whole for every key costs nothing to notice.
inline constexpr uint64_t SettingsSizeLimit = uint64_t{1} << 20;

// An INI file on disk, opened per operation like the component library's TIniFile.
// Programs sharing a settings file take turns: from its first operation until it is destroyed,
// a TIniFile holds an advisory lock (flock) on the file's folder, so that the keys written
// through one object (a window's position, a bookmark's four keys) land together and are read
// together. Objects of one process share the lock. The lock is waited for as long as it takes:
// it is held only for the few reads or writes of one object, and going ahead without it would
// mix two programs' keys.
class TIniFile {
  public:
    explicit TIniFile(std::string path);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;
    const std::string& FileName() const { return path_; }
    // Never fails: a missing file, section or key, or an unusable value gives the default; so
    // does a file that is not a regular file (a named pipe is not waited on) or one larger than
    // SettingsSizeLimit (not read). A file with a byte
    // order mark is read as DecodeProfileText gives it.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // Writes a decimal value. The file is replaced atomically (a new file beside it, flushed, then
    // renamed over it; owner and permissions kept), so it is never left half written, also when the
    // program is killed, and keeps its encoding (EncodeProfileText); the new file a killed writer
    // left is removed by a later write once it is a minute old. Throws
    // std::runtime_error("Unable to write to <FileName()>: <cause>") and leaves the old file as it
    // was when the directory cannot take the new file, the file is read-only (no write permission
    // bit, also for the superuser) or it exists but cannot be read (a folder or a named pipe
    // among them, or a file larger than SettingsSizeLimit: "it is ... bytes (... MB), more than
    // the limit of 1048576 bytes (1 MB)"). The cause is the system's text or what the file is. A symbolic link is followed
    // only when every link of its chain and the file it leads to belong to the user running the
    // program and that file is a regular file (a dotfile set-up's own link); any other link is
    // refused, naming what it leads to and why ("it is a symbolic link to /etc/passwd, which
    // belongs to another user"), and nothing is written.
    // A missing folder of the file is made first (mode 0700, as XDG asks of a config folder). An
    // empty path (no folder for the settings) reads as empty and throws NoSettingsFolderError.
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

  private:
    void Lock() const;

    std::string path_;
    mutable bool lockTaken_ = false;
};

// The settings file of a program: its executable path with the extension replaced by ".INI"
// (extension = from the last '.' when no '/' follows it; appended when there is none).
std::string SettingsPathForExecutable(const std::string& executablePath);
// The running program's executable path (/proc/self/exe); empty when it cannot be read.
std::string ExecutablePath();

} // namespace pathwend
