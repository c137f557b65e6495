#pragma once
// Where the program finds its book and keeps its settings, for a copy run from its build or a
// portable folder and for an installed one (<prefix>/bin/pathwend beside <prefix>/share/pathwend).
// The choices are pure functions of their inputs; only LocateBook looks at the file system.
#include <functional>
#include <string>
#include <vector>

namespace pathwend {

// The places the book is looked for, in order: bookName as given (the working directory when it
// is relative), beside the executable, and the installed <prefix>/share/pathwend/<bookName> with
// <prefix> the executable's folder's parent. An empty executablePath (unknown) gives only the first.
std::vector<std::string> BookCandidates(const std::string& bookName, const std::string& executablePath);

// The first candidate usable says is a book, or the error text naming every place tried:
// "Cannot open file <bookName>; looked for it at <c1>, <c2> and <c3>".
struct BookLookup {
    std::string path;  // empty when no candidate was usable
    std::string error; // empty when path is set
};
BookLookup FindBook(const std::string& bookName, const std::vector<std::string>& candidates,
                    const std::function<bool(const std::string&)>& usable);

// A readable regular file (a symbolic link to one included): a folder or a file that cannot be
// opened for reading is not.
bool IsReadableFile(const std::string& path);

// The book of the running program: FindBook over BookCandidates(bookName, ExecutablePath()) with
// IsReadableFile. Returns the path found; throws std::runtime_error with FindBook's error when
// there is none, each place that holds something of the book's name followed by what it is or
// why it cannot be read: "... looked for it at Pathwend.rtf (it is a named pipe (FIFO)), ...".
std::string LocateBook(const std::string& bookName);

// An installed copy is one whose executable sits in a folder named "bin"; any other (the build
// folder, a portable folder) is not.
bool IsInstalledExecutable(const std::string& executablePath);

// The settings file. A copy that is not installed keeps it beside its executable
// (SettingsPathForExecutable). An installed copy keeps it in $XDG_CONFIG_HOME/pathwend/pathwend.INI,
// or $HOME/.config/pathwend/pathwend.INI when XDG_CONFIG_HOME is unset, empty or relative (an XDG
// base directory must be absolute). home and xdgConfigHome are the variables' values, nullptr when
// unset; a HOME that is empty or relative counts as unset. Returns "" when an installed copy has
// no folder for its settings (neither variable usable): then the settings are not saved.
std::string SettingsPathForProgram(const std::string& executablePath, const char* home,
                                   const char* xdgConfigHome);

// SettingsPathForProgram for the running program and its environment.
std::string ProgramSettingsPath();

// Why the settings of a program without a settings folder are not saved; TIniFile throws it at a
// write to the empty path.
inline constexpr const char* NoSettingsFolderError =
    "The settings cannot be saved: HOME is not set, so there is no folder to keep them in";

} // namespace pathwend
