#pragma once
// What the audio export says on stderr while it works: on a terminal one line that keeps
// being redrawn, elsewhere (a log, a pipe) one line per finished chapter.
#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace pathwend {

// "0:07", "12:34", "1:02:03": whole seconds, rounded down.
std::string FormatDuration(double seconds);

// Where the export stands. The percentage and the remaining time go by spoken characters,
// counting the chapters in the works as far as they got.
struct ProgressState {
    size_t chaptersDone = 0, chapters = 0;
    size_t lengthDone = 0, length = 0;
    double elapsedSeconds = 0;
};

// The terminal line: "[#####.....]  3/17 chapters  45%  0:42 elapsed  0:51 left" (the time
// left is "?" until some text is done).
std::string ProgressBar(const ProgressState& state);
// The line for a finished chapter: "01 Chapter One.ogg  3/17 chapters  45%  0:42 elapsed  0:51 left".
std::string ChapterDoneLine(const std::string& fileName, const ProgressState& state);

class ExportProgress {
  public:
    using Clock = std::chrono::steady_clock;
    ExportProgress(std::ostream& out, bool terminal, size_t chapters, size_t length);

    void TextDone(size_t length);
    void ChapterDone(const std::string& fileName);
    // Redraws the terminal line when a moment has passed since the last time.
    void Tick();
    // Ends the terminal line, so that what follows starts on a line of its own.
    void Close();

  private:
    ProgressState Now() const;
    void Draw();

    std::ostream& out_;
    bool terminal_;
    ProgressState state_;
    Clock::time_point start_ = Clock::now(), drawn_{};
    bool lineOpen_ = false;
};

} // namespace pathwend
