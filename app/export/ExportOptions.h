#pragma once
// The command line of pathwend-export: one mode and the options that shape it.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "resources/PathwendConst.h"

namespace pathwend {

struct ExportOptions {
    enum class Mode { None, Help, Transcript };
    Mode mode = Mode::None;
    std::string bookFile = BookFileName; // the book to load, by default from the working directory
    int32_t from = 0;      // --from N: the caret's position in the view's text when the pass starts
    bool chapters = false; // --chapters: each line starts with the chapter number and a tab
};

// Bad usage: what is wrong, for one line on stderr before the usage line.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name. Options may come in any order; "--name=value"
// and "--name value" are the same; "--" ends the options. Throws UsageError when no mode or
// more than one is given, an option is unknown or lacks its value, a value is malformed, or
// an argument is left over.
ExportOptions ParseExportOptions(std::span<const std::string> args);

// The one-line synopsis, and the full text that --help prints.
std::string UsageLine();
std::string HelpText();

} // namespace pathwend
