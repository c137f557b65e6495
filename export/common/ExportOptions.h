#pragma once
// The command line of pathwend-export: one mode and the options that shape it.
#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "resources/PathwendConst.h"
#include "speech/VoiceParams.h"

namespace pathwend {

struct ExportOptions {
    enum class Mode {
        None,
        Help,
        Version,
        Transcript,
        Audio,
        Audiobook,
        Epub,
        ListVoices,
        GetVoice,
        Speakers
    };
    Mode mode = Mode::None;
    std::string bookFile; // the book to load; empty: the shipped book where LocateBook finds it
    // --transcript
    int32_t from = 0;      // --from N: the caret's position in the view's text when the pass starts (and
                           // where --speakers starts its list)
    bool chapters = false; // --chapters: each line starts with the chapter number and a tab
    // --audio DIR
    std::string audioDir;       // where the chapter files go; created when missing
    std::string format = "opus"; // --format: a name AudioFormatByName knows
    // --audiobook FILE: the whole book in one file, its container chosen by the extension
    std::string audiobookFile;
    // --epub FILE: the read-along book to write (it shares --jobs, --force and the voice options)
    std::string epubFile;
    // --get-voice NAME: the voice to download ("piper:en_US-john-medium", or without the prefix)
    std::string getVoice;
    // --audio and --audiobook
    int jobs = 0;               // --jobs N: worker processes at a time; 0 = one per core
    bool force = false;         // --force: replace files that already exist
    bool captions = false;      // --captions: a WebVTT file beside each audio file
    std::string voice;          // --voice: the narrator's voice; empty: the installed voice understood best
    std::string dialogueVoice;  // --dialogue-voice: the voice of quoted speech; empty: the narrator's
    int sampleRate = 0;         // of the audio, chosen with the voices (the highest they speak at)
    int rate = DefaultRate;     // --rate: words per minute
    int volume = DefaultVolume; // --volume: percent
    // --cast-voice NAME=VOICE, as often as wanted: a character's voice instead of the one the cast gives
    std::vector<std::pair<std::string, std::string>> castVoices;
    bool noCast = false; // --no-cast: quoted speech all in the dialogue voice, no voice per character
    // The cast as the voices were chosen: each speaking character's voice (none with --no-cast)
    std::map<std::string, std::string> cast;
    int sentencePause = DefaultSentencePause;   // --sentence-pause: ms between two sentences
    int paragraphPause = DefaultParagraphPause; // --paragraph-pause: ms after a paragraph

    // How a text of the book is voiced: quoted speech in the dialogue voice when one is given.
    VoiceParams VoiceFor(bool dialogue) const {
        return {dialogue && !dialogueVoice.empty() ? dialogueVoice : voice, rate, volume};
    }
};

// Bad usage: what is wrong, for one line on stderr before the usage line.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name. Options may come in any order; "--name=value"
// and "--name value" are the same; "--" ends the options. Throws UsageError when no mode or
// more than one is given, an option is unknown, lacks its value or belongs to another mode, a
// value is malformed (an unknown --format among them), or an argument is left over.
ExportOptions ParseExportOptions(std::span<const std::string> args);

// The one-line synopsis, and the full text that --help prints.
std::string UsageLine();
std::string HelpText();

} // namespace pathwend
