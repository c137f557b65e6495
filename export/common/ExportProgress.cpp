#include "export/common/ExportProgress.h"

#include <algorithm>
#include <cstdio>

namespace pathwend {

namespace {

// A terminal line is redrawn at most this often.
constexpr auto RedrawInterval = std::chrono::milliseconds(200);
constexpr size_t BarWidth = 20;

// The share done: the spoken characters' share, short of the whole until every chapter's file is
// written (the last chapters are still mastered and encoded when all their text is spoken).
double Done(const ProgressState& state) {
    const double spoken = state.length ? static_cast<double>(state.lengthDone) / state.length : 1.0;
    return state.chaptersDone < state.chapters ? std::min(spoken, 0.99) : 1.0;
}

std::string Figures(const ProgressState& state) {
    const double done = Done(state);
    const std::string left =
        done >= 0.01 ? FormatDuration(state.elapsedSeconds * (1 - done) / done) : std::string("?");
    char text[160];
    std::snprintf(text, sizeof text, "%zu/%zu chapters  %3d%%  %s elapsed  %s left", state.chaptersDone,
                  state.chapters, static_cast<int>(done * 100), FormatDuration(state.elapsedSeconds).c_str(),
                  left.c_str());
    return text;
}

} // namespace

std::string FormatDuration(double seconds) {
    const long total = seconds > 0 ? static_cast<long>(seconds) : 0;
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

std::string ProgressBar(const ProgressState& state) {
    const auto filled = static_cast<size_t>(BarWidth * Done(state));
    // Appended piece by piece: g++ 12 at -O3 wrongly reports -Wrestrict for "literal" + std::string.
    std::string bar = "[";
    bar.append(filled, '#').append(BarWidth - filled, '.').append("]  ").append(Figures(state));
    return bar;
}

std::string ChapterDoneLine(const std::string& fileName, const ProgressState& state) {
    return fileName + "  " + Figures(state);
}

ExportProgress::ExportProgress(std::ostream& out, bool terminal, size_t chapters, size_t length)
    : out_(out), terminal_(terminal) {
    state_.chapters = chapters;
    state_.length = length;
}

ProgressState ExportProgress::Now() const {
    ProgressState now = state_;
    now.elapsedSeconds = std::chrono::duration<double>(Clock::now() - start_).count();
    return now;
}

void ExportProgress::TextDone(size_t length) {
    state_.lengthDone += length;
}

void ExportProgress::ChapterDone(const std::string& fileName) {
    ++state_.chaptersDone;
    if (terminal_)
        Draw();
    else
        out_ << ChapterDoneLine(fileName, Now()) << std::endl;
}

void ExportProgress::Tick() {
    if (terminal_ && Clock::now() - drawn_ >= RedrawInterval) Draw();
}

void ExportProgress::Draw() {
    // Back to the start of the line, the new text, then clear what a longer line left.
    out_ << '\r' << ProgressBar(Now()) << "\x1b[K" << std::flush;
    drawn_ = Clock::now();
    lineOpen_ = true;
}

void ExportProgress::Close() {
    if (lineOpen_) out_ << std::endl;
    lineOpen_ = false;
}

} // namespace pathwend
