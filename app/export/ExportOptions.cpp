/*
 * Turns command-line arguments into ExportOptions by way of the Options table, whose rows each
 * carry the function that applies them. ParseExportOptions walks the arguments once and checks the
 * mode only afterwards, since the order is free. HelpText lists the same rows, so a new row
 * appears there by itself, whereas the synopsis in UsageLine is separate text to keep in step.
 */
#include "app/export/ExportOptions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <optional>
#include <string_view>

namespace pathwend {

namespace {

struct OptionSpec {
    std::string_view name;
    std::string_view valueName; // empty: the option takes no value
    std::string_view help;
    // Called with an empty string when the option takes no value.
    std::function<void(ExportOptions&, const std::string&)> apply;
};

void SetMode(ExportOptions& options, ExportOptions::Mode mode) {
    // Repeating the same mode is accepted; only a different one is refused.
    if (options.mode != ExportOptions::Mode::None && options.mode != mode)
        throw UsageError("only one of --transcript and --help may be given");
    options.mode = mode;
}

int32_t ParsePosition(const std::string& value) {
    int32_t position = 0;
    const char* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, position);
    // The whole value must be a number: "12x" stops short of the end, "-5" parses but is negative,
    // and 2147483648 is reported as out of range.
    if (value.empty() || error != std::errc() || stop != end || position < 0)
        throw UsageError("--from needs a position from 0 to 2147483647, not '" + value + "'");
    return position;
}

// One row per option; a new option is a new row.
const std::array<OptionSpec, 4> Options{{
    {"--transcript", "", "print every text the read pass would speak, one per line",
     [](ExportOptions& o, const std::string&) { SetMode(o, ExportOptions::Mode::Transcript); }},
    {"--from", "N", "start reading at position N of the view's text (default 0)",
     [](ExportOptions& o, const std::string& value) { o.from = ParsePosition(value); }},
    {"--chapters", "", "start each line with the current chapter number and a tab",
     [](ExportOptions& o, const std::string&) { o.chapters = true; }},
    {"--help", "", "print this help",
     [](ExportOptions& o, const std::string&) { SetMode(o, ExportOptions::Mode::Help); }},
}};

const OptionSpec* FindOption(std::string_view name) {
    for (const OptionSpec& spec : Options)
        if (spec.name == name) return &spec;
    return nullptr;
}

} // namespace

ExportOptions ParseExportOptions(std::span<const std::string> args) {
    ExportOptions options;
    std::optional<std::string> file;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" counts as a file name, and after "--" so does any argument, even one with a
        // leading dash.
        if (optionsEnded || !arg.starts_with("-") || arg == "-") {
            if (file) throw UsageError("unexpected argument '" + arg + "'");
            file = arg;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Without "=" this is npos and the name below is the whole argument; "--from=12" splits
        // into "--from" and "12".
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionSpec* spec = FindOption(name);
        if (!spec) throw UsageError("unknown option '" + name + "'");
        std::string value;
        if (spec->valueName.empty()) {
            if (equals != std::string::npos) throw UsageError(name + " takes no value");
        } else if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // Takes the next argument whatever it looks like, and steps past it: in "--from
            // --chapters" the value is "--chapters", which ParsePosition refuses.
            value = args[++i];
        } else {
            throw UsageError(name + " needs a value");
        }
        spec->apply(options, value);
    }
    if (options.mode == ExportOptions::Mode::None) throw UsageError("no mode given");
    if (file) {
        // Checked after the walk because the mode may follow the file name. With no file given,
        // bookFile keeps its default.
        if (options.mode != ExportOptions::Mode::Transcript)
            throw UsageError("unexpected argument '" + *file + "'");
        options.bookFile = *file;
    }
    return options;
}

std::string UsageLine() {
    return "usage: pathwend-export --transcript [FILE] [--from N] [--chapters] | --help";
}

std::string HelpText() {
    std::string text =
        UsageLine() + "\n\nFILE is the book to load (default Pathwend.rtf in the working directory).\n\n";
    for (const OptionSpec& spec : Options) {
        std::string left = std::string(spec.name);
        if (!spec.valueName.empty()) left += " " + std::string(spec.valueName);
        // Pads the left column to 18 characters, or to two blanks past a longer entry, so the help
        // text never touches the name: "--from N" has 8 characters and gets 10 blanks.
        left.resize(std::max<size_t>(left.size() + 2, 18), ' ');
        text += "  " + left + std::string(spec.help) + "\n";
    }
    return text;
}

} // namespace pathwend
