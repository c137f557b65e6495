#include "platform/ProfileFile.h"

#include "platform/Codepage1252.h"
#include "platform/DataPaths.h"
#include "platform/WholeFile.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pathwend {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// One line of the file: [start, contentEnd) is its text, [contentEnd, end) its line ending.
struct Line {
    size_t start;
    size_t contentEnd;
    size_t end;
};

enum class LineKind { Blank, Comment, Section, Key, Other };

struct ParsedLine {
    LineKind kind = LineKind::Blank;
    std::string_view name;  // section or key name, trimmed
    size_t valueStart = 0;  // key lines: offset in the file of the value's first non-blank character
    std::string_view value; // key lines: the value, trimmed
};

// Lines end in CR LF, LF or a lone CR (files from old Macintosh editors).
std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back({start, text.size(), text.size()});
            break;
        }
        const size_t next = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
        lines.push_back({start, end, next});
        start = next;
    }
    return lines;
}

bool EndsWithLineEnd(std::string_view text) {
    return text.ends_with('\n') || text.ends_with('\r');
}

ParsedLine ParseLine(std::string_view text, const Line& line) {
    ParsedLine parsed;
    const std::string_view content = text.substr(line.start, line.contentEnd - line.start);
    const std::string_view trimmed = Trim(content);
    if (trimmed.empty()) return parsed;
    if (trimmed.front() == ';' || trimmed.front() == '#') {
        parsed.kind = LineKind::Comment;
    } else if (trimmed.front() == '[') {
        const size_t close = trimmed.rfind(']');
        if (close == std::string_view::npos) {
            parsed.kind = LineKind::Other;
        } else {
            parsed.kind = LineKind::Section;
            parsed.name = Trim(trimmed.substr(1, close - 1));
        }
    } else if (const size_t equals = content.find('='); equals != std::string_view::npos) {
        parsed.kind = LineKind::Key;
        parsed.name = Trim(content.substr(0, equals));
        size_t valueStart = equals + 1;
        while (valueStart < content.size() && IsBlank(content[valueStart]))
            ++valueStart;
        parsed.valueStart = line.start + valueStart;
        parsed.value = Trim(content.substr(valueStart));
    } else {
        parsed.kind = LineKind::Other;
    }
    return parsed;
}

// Where a key lives in the file: the first section of that name, and in it the first key line.
struct Location {
    bool sectionFound = false;
    size_t insertAt = 0; // end of the section's last key (or header) line
    bool keyFound = false;
    size_t keyLine = 0;
    ParsedLine key;
};

Location Locate(std::string_view text, const std::vector<Line>& lines, std::string_view section,
                std::string_view key) {
    section = Trim(section);
    key = Trim(key);
    Location where;
    for (size_t i = 0; i < lines.size(); ++i) {
        const ParsedLine parsed = ParseLine(text, lines[i]);
        if (!where.sectionFound) {
            if (parsed.kind == LineKind::Section && SameName(parsed.name, section)) {
                where.sectionFound = true;
                where.insertAt = lines[i].end;
            }
            continue;
        }
        if (parsed.kind == LineKind::Section) break;
        if (parsed.kind == LineKind::Key || parsed.kind == LineKind::Other) where.insertAt = lines[i].end;
        if (parsed.kind == LineKind::Key && SameName(parsed.name, key)) {
            where.keyFound = true;
            where.keyLine = i;
            where.key = parsed;
            break;
        }
    }
    return where;
}

// A value that the profile functions would show quoted loses its quotes.
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Names and values are written on one line, whatever the caller passes.
std::string OneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    return line;
}

// The line ending of the file's first line; new files get the Windows one.
std::string_view LineEnding(std::string_view text) {
    const size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) return "\r\n";
    if (text.compare(end, 2, "\r\n") == 0) return "\r\n";
    return text[end] == '\r' ? "\r" : "\n";
}

std::optional<int32_t> ParseDigits(std::string_view digits, int base, bool negative) {
    if (digits.empty()) return std::nullopt;
    constexpr uint64_t kLimit = uint64_t{1} << 31;
    uint64_t magnitude = 0;
    for (char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0 || digit >= base) return std::nullopt;
        magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        if (magnitude > kLimit) return std::nullopt;
    }
    if (negative) return static_cast<int32_t>(-static_cast<int64_t>(magnitude));
    if (magnitude == kLimit) return std::nullopt;
    return static_cast<int32_t>(magnitude);
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The folder a file lives in; "." for a bare name.
std::string FolderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// Creates folder and its missing parents, private to the user as the XDG base directories are.
// Failures are left to the write that follows.
void MakeMissingFolders(const std::filesystem::path& folder) {
    std::error_code error;
    if (folder.empty() || std::filesystem::exists(folder, error)) return;
    MakeMissingFolders(folder.parent_path());
    ::mkdir(folder.c_str(), 0700);
}

// Removes what writers killed before their rename left beside target: "<name>.tmp.<pid>.<n>" of a
// process that no longer runs, untouched for a minute (a live writer's file lasts milliseconds;
// the age also spares a writer on another machine sharing the folder). Called under the folder
// lock, which every writer holds while its file exists.
void RemoveStaleTempFiles(const std::string& target) {
    const std::filesystem::path path(target);
    const std::string prefix = path.filename().string() + ".tmp.";
    std::error_code error;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (std::filesystem::directory_iterator entry(FolderOf(target), error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!name.starts_with(prefix)) continue;
        const char* digits = name.c_str() + prefix.size();
        char* after = nullptr;
        const long pid = std::strtol(digits, &after, 10);
        if (after == digits || *after != '.' || pid <= 0 || pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code ageError;
        const auto changed = std::filesystem::last_write_time(entry->path(), ageError);
        if (ageError || now - changed < std::chrono::minutes(1)) continue;
        std::filesystem::remove(entry->path(), ageError);
    }
}

// Replaces the file at target with contents: a new file beside it, flushed to disk, then
// renamed over the old one. Returns 0, or the errno value of the step that failed with the old
// file untouched.
int ReplaceFile(const std::string& target, std::string_view contents, const struct stat* old) {
    RemoveStaleTempFiles(target);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(attempt);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return errno;
    }
    if (fd < 0) return EEXIST;
    if (old) {
        // Keep the settings file's owner and permissions; a failure here does not stop the write.
        [[maybe_unused]] const int chownResult = ::fchown(fd, old->st_uid, old->st_gid);
        ::fchmod(fd, old->st_mode & 07777);
    }
    int failure = WriteAll(fd, contents) && ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0 && ::rename(temp.c_str(), target.c_str()) != 0) failure = errno;
    if (failure != 0) {
        ::unlink(temp.c_str());
        return failure;
    }
    const int dirFd = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return 0;
}

// The file a save replaces: path itself, or the file a symbolic link at path leads to. A link
// is followed only under the rule of the kernel's protected_symlinks, held everywhere: every
// link of the chain and the file at its end belong to the user running the program, and that
// file is a regular file. Otherwise refusal holds why the save must not go through the link.
struct SaveTarget {
    std::string path;
    std::string refusal;
};
SaveTarget ResolveSaveTarget(const std::string& path) {
    const uid_t user = ::geteuid();
    std::filesystem::path at = path;
    const auto refuse = [&](const std::string& why) {
        return SaveTarget{{}, "it is a symbolic link to " + at.string() + ", " + why};
    };
    for (int links = 0; links <= 40; ++links) {
        struct stat info {};
        const bool found = ::lstat(at.c_str(), &info) == 0;
        if (links == 0 && !(found && S_ISLNK(info.st_mode))) return {path, {}};
        if (!found) return refuse("which does not exist");
        if (S_ISLNK(info.st_mode) && info.st_uid != user)
            return SaveTarget{{}, links == 0 ? "it is a symbolic link that belongs to another user"
                                             : "it leads through the symbolic link " + at.string() +
                                                   ", which belongs to another user"};
        if (!S_ISLNK(info.st_mode)) {
            if (!S_ISREG(info.st_mode)) return refuse("which is not a regular file");
            if (info.st_uid != user) return refuse("which belongs to another user");
            return {at.string(), {}};
        }
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(at, error);
        if (error) return refuse(error.message());
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return SaveTarget{{}, "it is a symbolic link in a loop"};
}

// The folder locks this process holds, one open descriptor per folder shared by every TIniFile
// on a file in it (flock conflicts between descriptors, even within one process).
class FolderLocks {
  public:
    static FolderLocks& Instance() {
        static FolderLocks locks;
        return locks;
    }

    void Acquire(const std::string& folder) {
        std::lock_guard guard(mutex_);
        Held& held = held_[folder];
        if (held.users++ > 0) return;
        held.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (held.fd < 0) return; // no folder to lock: the operations will report what is wrong
        // A blocking wait: the kernel hands the lock over when it is released. Polling for it
        // could miss every short moment in which another program's loop of writes let it go.
        while (::flock(held.fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }

    void Release(const std::string& folder) {
        std::lock_guard guard(mutex_);
        const auto it = held_.find(folder);
        if (it == held_.end() || --it->second.users > 0) return;
        if (it->second.fd >= 0) ::close(it->second.fd); // closing the last descriptor unlocks
        held_.erase(it);
    }

  private:
    struct Held {
        int fd = -1;
        int users = 0;
    };
    std::mutex mutex_;
    std::map<std::string, Held> held_;
};

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LeBom = "\xFF\xFE";
constexpr std::string_view Utf16BeBom = "\xFE\xFF";

// UTF-8, also of the surrogate code points a UTF-16 file may hold unpaired.
void AppendCodePoint(std::string& out, char32_t cp) {
    const auto byte = [&](uint32_t value) { out += static_cast<char>(value); };
    if (cp < 0x80) {
        byte(cp);
    } else if (cp < 0x800) {
        byte(0xC0 | cp >> 6), byte(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        byte(0xE0 | cp >> 12), byte(0x80 | (cp >> 6 & 0x3F)), byte(0x80 | (cp & 0x3F));
    } else {
        byte(0xF0 | cp >> 18), byte(0x80 | (cp >> 12 & 0x3F)), byte(0x80 | (cp >> 6 & 0x3F));
        byte(0x80 | (cp & 0x3F));
    }
}

// The code point of the UTF-8 sequence at text[at], surrogates included, and its length; a byte
// that starts no well-formed sequence is one Windows-1252 character.
std::pair<char32_t, size_t> NextCodePoint(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const size_t length = lead < 0x80                   ? 1
                          : lead >= 0xC2 && lead < 0xE0 ? 2
                          : lead >= 0xE0 && lead < 0xF0 ? 3
                          : lead >= 0xF0 && lead < 0xF5 ? 4
                                                        : 0;
    if (length == 1) return {lead, 1};
    if (length > 1 && at + length <= text.size()) {
        char32_t cp = lead & (0x7F >> length);
        bool wellFormed = true;
        for (size_t i = 1; i < length; ++i) {
            wellFormed = wellFormed && (byte(at + i) & 0xC0) == 0x80;
            cp = cp << 6 | (byte(at + i) & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (wellFormed && cp >= least[length] && cp <= 0x10FFFF) return {cp, length};
    }
    return {Cp1252ToCodePoint(lead), 1};
}

} // namespace

ProfileText DecodeProfileText(std::string_view bytes) {
    if (bytes.starts_with(Utf8Bom)) return {ProfileEncoding::Utf8Bom, std::string(bytes.substr(3)), {}};
    const bool little = bytes.starts_with(Utf16LeBom);
    if (!little && !bytes.starts_with(Utf16BeBom)) return {ProfileEncoding::Bytes, std::string(bytes), {}};
    ProfileText decoded{little ? ProfileEncoding::Utf16Le : ProfileEncoding::Utf16Be, {}, {}};
    const auto unit = [&](size_t at) -> char32_t {
        const auto first = static_cast<unsigned char>(bytes[at]),
                   second = static_cast<unsigned char>(bytes[at + 1]);
        return little ? first | second << 8 : first << 8 | second;
    };
    size_t at = 2;
    for (; at + 1 < bytes.size(); at += 2) {
        const char32_t cp = unit(at);
        if (cp >= 0xD800 && cp < 0xDC00 && at + 3 < bytes.size()) {
            if (const char32_t low = unit(at + 2); low >= 0xDC00 && low < 0xE000) {
                AppendCodePoint(decoded.text, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
                at += 2;
                continue;
            }
        }
        AppendCodePoint(decoded.text, cp);
    }
    decoded.tail = bytes.substr(at);
    return decoded;
}

std::string EncodeProfileText(const ProfileText& text) {
    switch (text.encoding) {
    case ProfileEncoding::Bytes:
        return text.text;
    case ProfileEncoding::Utf8Bom:
        return std::string(Utf8Bom) + text.text;
    case ProfileEncoding::Utf16Le:
    case ProfileEncoding::Utf16Be:
        break;
    }
    const bool little = text.encoding == ProfileEncoding::Utf16Le;
    std::string bytes(little ? Utf16LeBom : Utf16BeBom);
    bytes.reserve(2 + text.text.size() * 2 + text.tail.size());
    const auto unit = [&](char32_t value) {
        const char high = static_cast<char>(value >> 8), low = static_cast<char>(value & 0xFF);
        bytes += little ? low : high;
        bytes += little ? high : low;
    };
    for (size_t at = 0; at < text.text.size();) {
        const auto [cp, length] = NextCodePoint(text.text, at);
        at += length;
        if (cp < 0x10000) {
            unit(cp);
        } else {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return bytes + text.tail;
}

std::optional<std::string> ProfileGetString(std::string_view fileText, std::string_view section,
                                            std::string_view key) {
    const Location where = Locate(fileText, SplitLines(fileText), section, key);
    if (!where.keyFound) return std::nullopt;
    return std::string(Unquote(where.key.value));
}

std::string ProfileSetString(std::string_view fileText, std::string_view section, std::string_view key,
                             std::string_view value) {
    const std::vector<Line> lines = SplitLines(fileText);
    const Location where = Locate(fileText, lines, section, key);
    const std::string_view eol = LineEnding(fileText);
    const std::string keyLine = OneLine(Trim(key)) + "=" + OneLine(value);
    std::string out;
    out.reserve(fileText.size() + keyLine.size() + section.size() + 8);

    if (where.keyFound) {
        const Line& line = lines[where.keyLine];
        out.append(fileText.substr(0, where.key.valueStart));
        out.append(OneLine(value));
        out.append(fileText.substr(line.contentEnd));
        return out;
    }
    if (where.sectionFound) {
        out.append(fileText.substr(0, where.insertAt));
        if (!EndsWithLineEnd(out)) out.append(eol);
        out.append(keyLine).append(eol);
        out.append(fileText.substr(where.insertAt));
        return out;
    }
    out.append(fileText);
    if (!out.empty()) {
        if (!EndsWithLineEnd(out)) out.append(eol);
        // A blank line before the new section, unless the file's last line is blank already.
        const size_t lastLineEnd = out.size() - (out.ends_with("\r\n") ? 2 : 1);
        const size_t lastLineStart = lastLineEnd == 0 ? 0 : out.find_last_of("\r\n", lastLineEnd - 1) + 1;
        if (!Trim(std::string_view(out).substr(lastLineStart)).empty()) out.append(eol);
    }
    out.append("[").append(OneLine(Trim(section))).append("]").append(eol);
    out.append(keyLine).append(eol);
    return out;
}

int32_t ProfileParseInteger(std::optional<std::string_view> value, int32_t defaultValue) {
    if (!value) return defaultValue;
    std::string_view text = value->substr(0, 2047); // what the profile functions hand back at most
    std::optional<int32_t> result;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        result = ParseDigits(text.substr(2), 16, false);
    } else {
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        bool negative = false;
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
            negative = text.front() == '-';
            text.remove_prefix(1);
        }
        if (text.starts_with('$'))
            result = ParseDigits(text.substr(1), 16, negative);
        else if (text.starts_with("0x") || text.starts_with("0X"))
            result = ParseDigits(text.substr(2), 16, negative);
        else
            result = ParseDigits(text, 10, negative);
    }
    return result.value_or(defaultValue);
}

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {}

TIniFile::~TIniFile() {
    if (lockTaken_) FolderLocks::Instance().Release(FolderOf(path_));
}

void TIniFile::Lock() const {
    if (lockTaken_ || path_.empty()) return;
    FolderLocks::Instance().Acquire(FolderOf(path_));
    lockTaken_ = true;
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const {
    Lock();
    const std::optional<std::string> bytes = ReadWholeFile(path_, nullptr, SettingsSizeLimit);
    if (!bytes) return defaultValue;
    const std::optional<std::string> value = ProfileGetString(DecodeProfileText(*bytes).text, section, key);
    return ProfileParseInteger(value ? std::optional<std::string_view>(*value) : std::nullopt, defaultValue);
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    Lock();
    const std::optional<std::string> bytes = ReadWholeFile(path_, nullptr, SettingsSizeLimit);
    std::optional<std::string> value;
    if (bytes) value = ProfileGetString(DecodeProfileText(*bytes).text, section, key);
    return value ? *value : std::string(defaultValue);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    if (path_.empty()) throw std::runtime_error(NoSettingsFolderError);
    MakeMissingFolders(std::filesystem::path(path_).parent_path());
    Lock();
    const auto fail = [&](const std::string& cause) {
        return std::runtime_error("Unable to write to " + path_ + ": " + cause);
    };
    // A symbolic link keeps pointing at the settings: the file it names is the one replaced.
    const SaveTarget save = ResolveSaveTarget(path_);
    if (!save.refusal.empty()) throw fail(save.refusal);
    const std::string& target = save.path;

    ReadFailure readFailure;
    const std::optional<std::string> bytes = ReadWholeFile(target, &readFailure, SettingsSizeLimit);
    // Never replace a file whose contents we could not read.
    if (!bytes && readFailure.error != ENOENT) throw fail(readFailure.cause);
    struct stat old {};
    const bool exists = bytes && ::stat(target.c_str(), &old) == 0;
    // A read-only file stays as it is, as it would on Windows; the write bits are checked as well as
    // access() because the superuser passes access() for any file.
    if (exists && (::access(target.c_str(), W_OK) != 0 || (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0))
        throw fail(std::strerror(EACCES));
    ProfileText text = DecodeProfileText(bytes.value_or(""));
    text.text = ProfileSetString(text.text, section, key, value);
    if (const int replaceError = ReplaceFile(target, EncodeProfileText(text), exists ? &old : nullptr))
        throw fail(std::strerror(replaceError));
}

std::string SettingsPathForExecutable(const std::string& executablePath) {
    const size_t dot = executablePath.rfind('.');
    const size_t slash = executablePath.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return executablePath.substr(0, dot) + ".INI";
    return executablePath + ".INI";
}

std::string ExecutablePath() {
    std::string path(256, '\0');
    while (true) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < path.size()) {
            path.resize(static_cast<size_t>(n));
            break;
        }
        path.resize(path.size() * 2);
    }
    // An executable replaced while running (an update) keeps its settings under its own name.
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
    return path;
}

} // namespace pathwend
