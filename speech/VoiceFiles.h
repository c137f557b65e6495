#pragma once
// Where the voices that come as files (the neural voices a listener downloads) are kept, and the
// runtime library that speaks them, as the listener's settings say:
//   [Voice] VoiceFolder=   the folder of the voice files (default: DefaultVoiceFolder())
//   [Voice] OnnxRuntime=   the runtime library to open (default: the engine's own search)
// The program sets them once at its start; the engines whose voices are files read them.
#include <cstdint>
#include <string>

namespace pathwend {

struct VoiceFiles {
    std::string folder;  // empty: DefaultVoiceFolder()
    std::string runtime; // a library file; empty: the engine's own search
    // A batch of speech, a whole book into files: the engines keep the memory a sentence needed for
    // the next one, for speed. Otherwise (a window reading) they give it back.
    bool batch = false;
    bool operator==(const VoiceFiles&) const = default;
};

void SetVoiceFiles(const VoiceFiles& files);
VoiceFiles CurrentVoiceFiles();

// $XDG_DATA_HOME/pathwend/voices, else $HOME/.local/share/pathwend/voices.
std::string DefaultVoiceFolder();
// The folder voice files are kept in now: the one set, else the default.
std::string VoiceFolder();

// The size of voice files as a listener reads it: "63.5 MB", "940 kB", "512 bytes" (powers of 1000).
std::string FileSizeText(int64_t bytes);
// Where a download of voice files stands, for a listener: "12.3 MB of 63.5 MB  19%  0:42 left". The
// time left goes by the speed of what this download fetched (fetched bytes in seconds); it is "?"
// until some has come.
std::string DownloadStatus(int64_t done, int64_t total, int64_t fetched, double seconds);

} // namespace pathwend
