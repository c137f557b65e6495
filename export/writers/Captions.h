#pragma once
// Captions for the audiobook: a WebVTT file beside each chapter's audio file, one cue per spoken
// sentence (a long one cut into pieces a video player can show), timed from the chapter's own
// samples and holding the book's text of the sentence.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pathwend {

struct CaptionCue {
    int64_t start = 0; // samples from the start of the file
    int64_t end = 0;   // one past the cue's last sample
    std::string text;  // UTF-8: one line, or two separated by '\n'
    int sentence = 0;  // the chapter's text the cue shows, counted from 1
    int part = 0;      // 0: the whole sentence; else which piece of it, counted from 1
    bool operator==(const CaptionCue&) const = default;
};

// How much one cue may show: two lines of 42 characters, for 7 seconds.
constexpr size_t CueLineLength = 42;
constexpr size_t CueLines = 2;
constexpr int CueSeconds = 7;

// Where a word of a spoken text comes from: its position in the SAPI text the voice is handed
// (as word events report it) and the byte of the sentence's book text where its book word starts.
struct WordPlace {
    size_t spoken = 0;
    size_t book = 0;
    bool operator==(const WordPlace&) const = default;
};

// A word of the book text heard at sample (of the file).
struct TimedWord {
    size_t book = 0;
    int64_t sample = 0;
};

// The cues of one sentence heard from start to end (samples; end one past the last): one cue
// when its words fit into CueLines lines of CueLineLength characters and CueSeconds seconds,
// else pieces cut between words that each fit (a word longer than a line or a cue stands
// alone). A piece starts when its first word is heard (words give the samples; a word they do
// not time is placed by its characters between the timed ones) and ends where the next starts.
// No cue when bookText holds no word.
std::vector<CaptionCue> SentenceCues(std::string_view bookText, int64_t start, int64_t end,
                                     std::span<const TimedWord> words, int sampleRate, int sentence);

// The captions file beside an audio file: the same name with ".vtt" for its extension.
std::string CaptionsPath(std::string_view audioPath);

// Collects the cues of one chapter while it is synthesized: each sentence's samples go through
// Add between Begin and End, in order, and its word events through Word. A sentence runs from its
// first to its last audible sample (the pauses around it are left out) and is cut as SentenceCues
// says, each cue starting where its first word is heard (10 ms louder than -50 dBFS) when that is
// later than the word's event; a sentence with no audible sample or no text makes no cue.
class CaptionRecorder {
  public:
    explicit CaptionRecorder(int sampleRate) : sampleRate_(sampleRate) {}
    // A sentence starts; bookText is its text in the book (Windows-1252), places where its spoken
    // words come from in it.
    void Begin(std::string_view bookText, std::span<const WordPlace> places = {});
    // The voice reached the word at [spokenBegin, spokenEnd) of the SAPI text, sample samples
    // into the sentence's audio.
    void Word(size_t spokenBegin, size_t spokenEnd, int64_t sample);
    void Add(std::span<const int16_t> samples);
    void End();
    const std::vector<CaptionCue>& Cues() const { return cues_; }

  private:
    int sampleRate_;
    int sentence_ = 0;       // sentences begun so far
    int64_t written_ = 0;    // samples of the file so far
    int64_t textStart_ = 0;  // the file's sample where the sentence's audio starts
    int64_t first_ = -1;     // the sentence's first audible sample, -1 before it
    int64_t last_ = -1;
    std::string text_;       // Windows-1252
    std::vector<WordPlace> places_;
    std::vector<TimedWord> words_;
    std::vector<int16_t> heard_; // the sentence's samples
    std::vector<CaptionCue> cues_;
};

// The WebVTT file of cues at the given sample rate: each cue named after its sentence ("s3", or
// "s3.2" for the second piece of it), "HH:MM:SS.mmm" times; '&', '<' and '>' escaped, so no cue
// text can end a cue or be read as markup.
std::string WebVtt(std::span<const CaptionCue> cues, int sampleRate);
// Writes WebVtt(cues, sampleRate) to path; on failure throws
// std::runtime_error("Cannot write <nameForMessage>: <the system's cause>").
void WriteCaptionsFile(const std::string& path, const std::string& nameForMessage,
                       std::span<const CaptionCue> cues, int sampleRate);
// The cues of a file WebVtt wrote, timed in milliseconds (a sample rate of 1000), their text as
// written. Throws std::runtime_error naming the file when it cannot be read or is not such a file.
std::vector<CaptionCue> ReadCaptionsFile(const std::string& path);

} // namespace pathwend
