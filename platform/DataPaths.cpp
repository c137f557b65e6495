/*
 * Works out where the book is read from and where the settings are kept. LocateBook derives
 * candidate paths from the executable's location and takes the first that opens as a regular file,
 * or throws an error naming the places tried. ProgramSettingsPath hands the executable's path and
 * two environment variables to SettingsPathForProgram, which chooses by the name of the
 * executable's folder.
 */
#include "platform/DataPaths.h"

#include "platform/ProfileFile.h"
#include "platform/WholeFile.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace pathwend {

namespace fs = std::filesystem;

namespace {

bool IsAbsolute(const char* path) {
    return path && path[0] == '/';
}

} // namespace

std::vector<std::string> BookCandidates(const std::string& bookName, const std::string& executablePath) {
    std::vector<std::string> candidates{bookName};
    if (executablePath.empty()) return candidates;
    const fs::path folder = fs::path(executablePath).parent_path();
    // An absolute bookName replaces the folder when joined, so all three candidates are then the
    // same path.
    candidates.push_back((folder / bookName).string());
    candidates.push_back((folder.parent_path() / "share" / "pathwend" / bookName).string());
    return candidates;
}

BookLookup FindBook(const std::string& bookName, const std::vector<std::string>& candidates,
                    const std::function<bool(const std::string&)>& usable) {
    for (const std::string& candidate : candidates)
        if (usable(candidate)) return {candidate, {}};
    std::string error = "Cannot open file " + bookName + "; looked for it at ";
    for (size_t i = 0; i < candidates.size(); ++i) {
        // With three places, the second follows a comma and the last follows " and "; a single
        // place gets neither.
        if (i > 0) error += i + 1 == candidates.size() ? " and " : ", ";
        error += candidates[i];
    }
    return {{}, error};
}

bool IsReadableFile(const std::string& path) {
    const int fd = OpenRegularFile(path); // a FIFO must not hang the start
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::string LocateBook(const std::string& bookName) {
    const std::vector<std::string> candidates = BookCandidates(bookName, ExecutablePath());
    const BookLookup found = FindBook(bookName, candidates, IsReadableFile);
    if (!found.path.empty()) return found.path;
    // A place that holds something of the book's name says what it is instead.
    std::vector<std::string> tried;
    for (const std::string& candidate : candidates) {
        ReadFailure failure;
        const int fd = OpenRegularFile(candidate, &failure);
        if (fd >= 0) ::close(fd);
        // A missing file gets no cause, and neither does one that opens now although the first
        // search could not use it.
        tried.push_back(fd >= 0 || failure.error == ENOENT ? candidate : candidate + " (" + failure.cause + ")");
    }
    // This test refuses every place, so FindBook only builds its error text from the annotated
    // list.
    throw std::runtime_error(FindBook(bookName, tried, [](const std::string&) { return false; }).error);
}

bool IsInstalledExecutable(const std::string& executablePath) {
    // Only the last folder counts: /usr/bin/pathwend is installed, /usr/bin/test/pathwend is not.
    return fs::path(executablePath).parent_path().filename() == "bin";
}

std::string SettingsPathForProgram(const std::string& executablePath, const char* home,
                                   const char* xdgConfigHome) {
    if (!IsInstalledExecutable(executablePath)) return SettingsPathForExecutable(executablePath);
    fs::path config;
    if (IsAbsolute(xdgConfigHome))
        config = xdgConfigHome;
    else if (IsAbsolute(home))
        config = fs::path(home) / ".config";
    else
        return {};
    return (config / "pathwend" / "pathwend.INI").string();
}

std::string ProgramSettingsPath() {
    return SettingsPathForProgram(ExecutablePath(), std::getenv("HOME"), std::getenv("XDG_CONFIG_HOME"));
}

} // namespace pathwend
