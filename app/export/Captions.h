#pragma once
// Captions for the audiobook: a WebVTT file beside each chapter's audio file, one cue per spoken
// sentence, timed from the chapter's own samples and holding the book's text of the sentence.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pathwend {

struct CaptionCue {
    int64_t start = 0; // samples from the start of the file
    int64_t end = 0;   // one past the cue's last sample
    std::string text;  // UTF-8, on one line
};

// The captions file beside an audio file: the same name with ".vtt" for its extension.
std::string CaptionsPath(std::string_view audioPath);

// Collects the cues of one chapter while it is synthesized: each sentence's samples go through
// Add between Begin and End, in order. A cue runs from the sentence's first to its last audible
// sample (the pauses around it are left out); a sentence with no audible sample or no text
// makes no cue.
class CaptionRecorder {
  public:
    // A sentence starts; bookText is its text in the book (Windows-1252).
    void Begin(std::string_view bookText);
    void Add(std::span<const int16_t> samples);
    void End();
    const std::vector<CaptionCue>& Cues() const { return cues_; }

  private:
    int64_t written_ = 0; // samples of the file so far
    int64_t first_ = -1;  // the sentence's first audible sample, -1 before it
    int64_t last_ = -1;
    std::string text_;
    std::vector<CaptionCue> cues_;
};

// The WebVTT file of cues at the given sample rate ("HH:MM:SS.mmm" times; '&', '<' and '>'
// escaped, so no cue text can end a cue or be read as markup).
std::string WebVtt(std::span<const CaptionCue> cues, int sampleRate);
// Writes WebVtt(cues, sampleRate) to path; on failure throws
// std::runtime_error("Cannot write <nameForMessage>: <the system's cause>").
void WriteCaptionsFile(const std::string& path, const std::string& nameForMessage,
                       std::span<const CaptionCue> cues, int sampleRate);

} // namespace pathwend
