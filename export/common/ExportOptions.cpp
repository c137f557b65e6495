/*
 * Turns the arguments into an ExportOptions by way of one table, Options, whose rows hold an
 * option's name, the modes it goes with, its help and the function that stores its value.
 * ParseExportOptions finds each option's row and applies it at once, but checks the options
 * against the mode only after the last argument, so options may come before the mode they belong
 * to. HelpText prints its option list from the same table, while the synopsis in UsageLine is
 * written out separately. Bad input is reported by throwing UsageError.
 */
#include "export/common/ExportOptions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "export/writers/AudioFile.h"

namespace pathwend {

namespace {

using Mode = ExportOptions::Mode;

// The enumerator's value is the place of the bit: Transcript is 3, so its bit is 8. Sets of modes
// can then be joined with | and tested with &.
constexpr unsigned Bit(Mode mode) {
    return 1u << static_cast<unsigned>(mode);
}
// No bit set: the row picks a mode itself, so the check of options against the mode passes it
// over. Two such rows that disagree are caught in SetMode.
constexpr unsigned Own = 0;
constexpr unsigned ForTranscript = Bit(Mode::Transcript);
constexpr unsigned ForListings = Bit(Mode::Transcript) | Bit(Mode::Speakers);
constexpr unsigned ForAudio = Bit(Mode::Audio);
constexpr unsigned ForSpeech = Bit(Mode::Audio) | Bit(Mode::Audiobook) | Bit(Mode::Epub); // every mode that speaks

// Spells out a set of modes for an error message: ForListings gives "--transcript or --speakers".
// A mode that is to have options of its own needs an entry in this list too, or its name is left
// out of the message.
std::string ModeNames(unsigned modes) {
    std::string names;
    for (const auto& [mode, name] :
         {std::pair{Mode::Transcript, "--transcript"}, std::pair{Mode::Speakers, "--speakers"},
          std::pair{Mode::Audio, "--audio"}, std::pair{Mode::Audiobook, "--audiobook"},
          std::pair{Mode::Epub, "--epub"}})
        if (modes & Bit(mode)) names += (names.empty() ? "" : " or ") + std::string(name);
    return names;
}

struct OptionSpec {
    std::string_view name;
    std::string_view valueName; // empty: the option takes no value
    unsigned modes;             // the modes the option shapes (ModeBits); 0: a mode of its own
    // A string and not a view, because some rows put their help together from the names of the
    // known formats.
    std::string help;
    // Gets an empty string when the option takes no value. Throws UsageError for a value it
    // refuses.
    std::function<void(ExportOptions&, const std::string&)> apply;
};

// Naming the same mode twice is allowed: after "--audio A --audio B" the later folder stands. A
// second, different mode throws in either order, since mode leaves None only here.
void SetMode(ExportOptions& options, Mode mode) {
    if (options.mode != Mode::None && options.mode != mode)
        throw UsageError(
            "only one of --transcript, --speakers, --audio, --audiobook, --epub, --list-voices, --get-voice, "
            "--help and --version may be given");
    options.mode = mode;
}

// A whole decimal number from low to high; what names the value in the message.
int32_t ParseNumber(const std::string& value, int32_t low, int32_t high, const std::string& what) {
    int32_t number = 0;
    const char* end = value.data() + value.size();
    // from_chars skips no space and takes no plus sign, so " 4" and "+4" fail, and a number too
    // large for int32_t comes back as an error. For "4x" it succeeds but stops at the x, which the
    // comparison with end catches.
    const auto [stop, error] = std::from_chars(value.data(), end, number);
    // All failures share one message, built from the bounds: "--jobs 0" gives "--jobs needs a
    // number from 1 to 256, not '0'".
    if (value.empty() || error != std::errc() || stop != end || number < low || number > high)
        throw UsageError(what + " from " + std::to_string(low) + " to " + std::to_string(high) + ", not '" +
                         value + "'");
    return number;
}

// More workers than this only cost memory: each speaks one chapter at a time.
constexpr int32_t MaxJobs = 256;

// One row per option; a new option is a new row.
const std::array<OptionSpec, 23> Options{{
    {"--transcript", "", Own, "print every text the read pass would speak, one per line",
     [](ExportOptions& o, const std::string&) { SetMode(o, Mode::Transcript); }},
    {"--speakers", "", Own,
     "print every quotation of the book, one a line: its position in the view's\n"
     "                    text, its speaker (a name, unknown, or text for no one's speech) and\n"
     "                    its first words",
     [](ExportOptions& o, const std::string&) { SetMode(o, Mode::Speakers); }},
    {"--from", "N", ForListings, "start reading (or listing) at position N of the view's text (default 0)",
     [](ExportOptions& o, const std::string& value) {
         // Only the sign and the size are checked, as the length of the text is not known while
         // the arguments are parsed.
         o.from = ParseNumber(value, 0, INT32_MAX, "--from needs a position");
     }},
    {"--chapters", "", ForTranscript, "start each line with the current chapter number and a tab",
     [](ExportOptions& o, const std::string&) { o.chapters = true; }},
    {"--audio", "DIR", Own,
     "speak the book into DIR, one audio file per chapter, with the voices built\n"
     "                    in (the desktop's speech service gives no audio back)",
     [](ExportOptions& o, const std::string& value) {
         // The mode comes first, so a clash with another mode is reported before an empty folder.
         // The value is empty after "--audio=" or an empty argument.
         SetMode(o, Mode::Audio);
         if (value.empty()) throw UsageError("--audio needs a folder");
         o.audioDir = value;
     }},
    {"--epub", "BOOK.epub", Own,
     "speak the book into a read-along EPUB 3 book: its text, its audio and the\n"
     "                    sentence highlighted as it is heard",
     [](ExportOptions& o, const std::string& value) {
         SetMode(o, Mode::Epub);
         // Some name must stand before the ending: ".epub" fails by its size of 5 and
         // "books/.epub" by the last test. The comparison is exact, so "tale.EPUB" is refused.
         if (value.size() <= 5 || !value.ends_with(".epub") || value.ends_with("/.epub"))
             throw UsageError("--epub needs a file ending in .epub, not '" + value + "'");
         o.epubFile = value;
     }},
    {"--audiobook", "FILE", Own,
     "speak the whole book into one audio file with a chapter mark for each\n"
     "                    chapter, a cover and tags; FILE ends in " +
         AudiobookExtensions() +
         ", which picks\n"
         "                    AAC in MP4, Ogg Opus or MP3 with ID3v2.4 chapter frames",
     [](ExportOptions& o, const std::string& value) {
         SetMode(o, Mode::Audiobook);
         const size_t dot = value.rfind('.');
         const size_t slash = value.rfind('/');
         // A dot before the last slash belongs to a folder: "my.books/tale" has no extension,
         // while "my.books/tale.mp3" gives "mp3".
         const std::string extension =
             dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : value.substr(dot + 1);
         if (value.empty() || !AudiobookFormatByExtension(extension))
             throw UsageError("--audiobook needs a file ending in " + AudiobookExtensions() + ", not '" + value + "'");
         o.audiobookFile = value;
     }},
    {"--format", "FMT", ForAudio, "audio format: " + AudioFormatNames() + " (default opus)",
     [](ExportOptions& o, const std::string& value) {
         // The lookup only proves that the name is known; what is stored is the name itself.
         if (!AudioFormatByName(value))
             throw UsageError("unknown format '" + value + "' (known: " + AudioFormatNames() + ")");
         o.format = value;
     }},
    {"--jobs", "N", ForSpeech, "chapters spoken at a time, one process each (default: one per core)",
     [](ExportOptions& o, const std::string& value) {
         // The lowest value is 1 because 0 in jobs already means that the option was not given.
         o.jobs = ParseNumber(value, 1, MaxJobs, "--jobs needs a number");
     }},
    {"--force", "", ForSpeech, "replace files that already exist (in DIR, or FILE)",
     [](ExportOptions& o, const std::string&) { o.force = true; }},
    {"--captions", "", ForAudio, "also write captions (WebVTT) beside each audio file",
     [](ExportOptions& o, const std::string&) { o.captions = true; }},
    {"--voice", "NAME", ForSpeech, "the narration's voice (default: the installed one understood best)",
     [](ExportOptions& o, const std::string& value) {
         // An empty voice means that none was chosen, so an empty name may not be stored as if it
         // were a choice.
         if (value.empty()) throw UsageError("--voice needs a voice name");
         o.voice = value;
     }},
    {"--dialogue-voice", "NAME", ForSpeech,
     "the voice of quoted speech (default: beside the default narrator its companion, Festival's HTS "
     "voice or another natural voice; else the narrator's)",
     [](ExportOptions& o, const std::string& value) {
         // Refused for the same reason: VoiceFor reads an empty dialogueVoice as the narrator's
         // voice.
         if (value.empty()) throw UsageError("--dialogue-voice needs a voice name");
         o.dialogueVoice = value;
     }},
    {"--cast-voice", "NAME=VOICE", ForSpeech, "the voice of the character NAME (as --speakers names them)",
     [](ExportOptions& o, const std::string& value) {
         // The split is at the first equals sign, so a voice's name may hold one but a character's
         // may not. In "--cast-voice=Rab=flite:awb" the parser has already cut off the option's
         // name, and "Rab=flite:awb" arrives here.
         const size_t equals = value.find('=');
         if (equals == std::string::npos || equals == 0 || equals + 1 == value.size())
             throw UsageError("--cast-voice needs NAME=VOICE, not '" + value + "'");
         // Pairs are kept in the order given, and a character named twice has two entries.
         o.castVoices.emplace_back(value.substr(0, equals), value.substr(equals + 1));
     }},
    {"--no-cast", "", ForSpeech, "speak all quoted speech in the dialogue voice, not a voice per character",
     [](ExportOptions& o, const std::string&) { o.noCast = true; }},
    {"--rate", "WPM", ForSpeech, "words per minute (default 175)",
     [](ExportOptions& o, const std::string& value) {
         o.rate = ParseNumber(value, MinRate, MaxRate, "--rate needs words per minute");
     }},
    {"--volume", "N", ForSpeech, "volume in percent (default 100)",
     [](ExportOptions& o, const std::string& value) {
         o.volume = ParseNumber(value, MinVolume, MaxVolume, "--volume needs a percentage");
     }},
    {"--sentence-pause", "MS", ForSpeech, "the pause between two sentences in milliseconds (default 400)",
     [](ExportOptions& o, const std::string& value) {
         o.sentencePause = ParseNumber(value, MinPause, MaxPause, "--sentence-pause needs milliseconds");
     }},
    {"--paragraph-pause", "MS", ForSpeech, "the pause after a paragraph in milliseconds (default 800)",
     [](ExportOptions& o, const std::string& value) {
         // Both pauses share one range and are not compared, so a paragraph's pause may be shorter
         // than a sentence's.
         o.paragraphPause = ParseNumber(value, MinPause, MaxPause, "--paragraph-pause needs milliseconds");
     }},
    {"--list-voices", "", Own,
     "print the installed voices, one a line: name, engine, description; then the\n"
     "                    natural voices that --get-voice can download, marked as not installed",
     [](ExportOptions& o, const std::string&) { SetMode(o, Mode::ListVoices); }},
    {"--get-voice", "NAME", Own,
     "download the natural voice NAME (piper:en_US-john-medium, or without piper:)\n"
     "                    from the model hub into the voice folder; a download cut off goes on\n"
     "                    where it stopped",
     [](ExportOptions& o, const std::string& value) {
         SetMode(o, Mode::GetVoice);
         if (value.empty()) throw UsageError("--get-voice needs a voice name");
         // Kept as typed, with or without the piper: prefix.
         o.getVoice = value;
     }},
    {"--help", "", Own, "print this help",
     [](ExportOptions& o, const std::string&) { SetMode(o, Mode::Help); }},
    {"--version", "", Own, "print the version",
     [](ExportOptions& o, const std::string&) { SetMode(o, Mode::Version); }},
}};

// Compares whole names, so a shortened "--trans" finds nothing and gives null. The pointer can be
// kept, as the parser does in given, because the table is constant and lives as long as the
// program.
const OptionSpec* FindOption(std::string_view name) {
    for (const OptionSpec& entry : Options)
        if (entry.name == name) return &entry;
    return nullptr;
}

} // namespace

ExportOptions ParseExportOptions(std::span<const std::string> args) {
    ExportOptions options;
    std::optional<std::string> file;
    // The rows applied so far, kept for the check against the mode: in "--force --audio DIR" the
    // mode is still None when --force is read.
    std::vector<const OptionSpec*> given;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" counts as the book's name, and after "--" so does an argument that starts
        // with a dash. There is room for one such name; a second throws.
        if (optionsEnded || !arg.starts_with("-") || arg == "-") {
            if (file) throw UsageError("unexpected argument '" + arg + "'");
            file = arg;
            continue;
        }
        // Only the first "--" gets this far, since a later one is already taken for a file name
        // above.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const size_t equals = arg.find('=');
        // Without an equals sign, equals is npos and substr takes the whole argument.
        const std::string name = arg.substr(0, equals);
        const OptionSpec* entry = FindOption(name);
        if (!entry) throw UsageError("unknown option '" + name + "'");
        std::string value;
        if (entry->valueName.empty()) {
            // The sign alone is enough to refuse it, so "--force=" fails as well as "--force=yes".
            if (equals != std::string::npos) throw UsageError(name + " takes no value");
        } else if (equals != std::string::npos) {
            // May be empty; whether that is allowed is left to the row's apply.
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is the value even if it starts with a dash: "--voice --force" asks
            // for a voice named "--force". Advancing i keeps the loop from reading it again as an
            // option.
            value = args[++i];
        } else {
            throw UsageError(name + " needs a value");
        }
        // A repeated option overwrites its earlier value, so the last one stands, except for
        // --cast-voice, which adds a pair each time.
        entry->apply(options, value);
        given.push_back(entry);
    }
    // The checks from here on need the whole command line, as they compare options with each
    // other.
    if (options.mode == Mode::None) throw UsageError("no mode given");
    if (options.noCast && !options.castVoices.empty())
        throw UsageError("--cast-voice and --no-cast cannot both be given");
    // With "--audiobook tale.mp3 --captions" the row allows bit 16 (Audio) and the mode has bit 32
    // (Audiobook); they share none, so the message is "--captions goes only with --audio".
    for (const OptionSpec* entry : given)
        if (entry->modes != Own && !(entry->modes & Bit(options.mode)))
            throw UsageError(std::string(entry->name) + " goes only with " + ModeNames(entry->modes));
    // The book's name can be judged only now, because it may come before the mode. These four
    // modes take no book; for the others bookFile stays empty when no name was given.
    if (file) {
        if (options.mode == Mode::Help || options.mode == Mode::Version || options.mode == Mode::ListVoices ||
            options.mode == Mode::GetVoice)
            throw UsageError("unexpected argument '" + *file + "'");
        options.bookFile = *file;
    }
    return options;
}

std::string UsageLine() {
    return "usage: pathwend-export --transcript [--from N] [--chapters] [BOOK]\n"
           "       pathwend-export --speakers [--from N] [BOOK]\n"
           "       pathwend-export --audio DIR [--format FMT] [--jobs N] [--force] [--captions]\n"
           "                       [--voice NAME] [--dialogue-voice NAME] [--cast-voice NAME=VOICE] "
           "[--no-cast]\n"
           "                       [--rate WPM] [--volume N] [BOOK]\n"
           "       pathwend-export --audiobook FILE [--jobs N] [--force]\n"
           "                       [--voice NAME] [--dialogue-voice NAME] [--cast-voice NAME=VOICE] "
           "[--no-cast]\n"
           "                       [--rate WPM] [--volume N] [BOOK]\n"
           "       pathwend-export --epub BOOK.epub [--jobs N] [--force]\n"
           "                       [--voice NAME] [--dialogue-voice NAME] [--cast-voice NAME=VOICE] "
           "[--no-cast]\n"
           "                       [--rate WPM] [--volume N] [BOOK]\n"
           "       pathwend-export --list-voices | --get-voice NAME\n"
           "       pathwend-export --help | --version";
}

std::string HelpText() {
    std::string text =
        UsageLine() +
        "\n\nBOOK is the book to load; by default Pathwend.rtf from the working directory, from\n"
        "the program's folder or from the installed share/pathwend folder, the first found.\n\n";
    // The table's order is the order in the help, so a new row belongs beside its kin.
    for (const OptionSpec& entry : Options) {
        std::string left = std::string(entry.name);
        // Appended piece by piece: g++ 12 at -O3 wrongly reports -Wrestrict for "literal" + std::string.
        if (!entry.valueName.empty()) left.append(" ").append(entry.valueName);
        // Pads the left column to 18, or to two spaces past a longer entry: "--jobs N" has 8
        // characters and becomes 18, "--dialogue-voice NAME" has 21 and becomes 23. With the two
        // spaces put in front, help normally starts after 20 columns, which the continuation lines
        // inside the rows' help texts match with 20 spaces of their own. A change of the width
        // here has to be made there too.
        left.resize(std::max<size_t>(left.size() + 2, 18), ' ');
        text.append("  ").append(left).append(entry.help).append("\n");
    }
    text.append("\nThe voice folder is [Voice] VoiceFolder of the window's settings file, by default\n"
                "$XDG_DATA_HOME/pathwend/voices; [Voice] OnnxRuntime names the runtime library that speaks\n"
                "the natural voices.\n"
                "Environment: SOURCE_DATE_EPOCH, seconds since 1970, gives the year of the tags and the\n"
                "time of an EPUB book instead of the clock. HF_ENDPOINT names another model hub than\n"
                "https://huggingface.co for --get-voice. PATHWEND_ONNXRUNTIME names the runtime library\n"
                "when the settings name none; PATHWEND_ONNX_THREADS gives each natural voice more threads\n"
                "than its one.\n"
                "Exit status: 0 on success, 1 when the book cannot be read or a file cannot be written,\n"
                "2 on bad usage. See pathwend-export(1).\n");
    return text;
}

} // namespace pathwend
