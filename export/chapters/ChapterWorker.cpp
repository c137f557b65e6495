#include "export/chapters/ChapterWorker.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "export/chapters/ChapterAudio.h"
#include "export/chapters/LargePages.h"
#include "export/common/ChildOutput.h"
#include "export/common/StopSignals.h"
#include "export/writers/Captions.h"
#include "platform/Codepage1252.h"
#include "speech/Voices.h"

namespace pathwend {

namespace {

// The report pipe: one TextDone byte per spoken text; on failure ErrorMark and the message,
// up to the end of the pipe.
constexpr char TextDone = 'T';
constexpr char ErrorMark = 'E';

// The parent gone, nobody is left to tell.
void WriteAll(int fd, std::string_view bytes) {
    ChildOutput::WriteAll(fd, bytes);
}

// Room for a chapter's samples, so that they are not copied as they grow: a little more than the
// voice takes for its text at the slowest rate used (pages never written cost nothing).
size_t ExpectedSamples(const BookChapter& chapter, int rate) {
    constexpr size_t SamplesPerByte = 1024; // at DefaultRate; the book's own markup takes ~820
    constexpr size_t Most = size_t{1} << 28;
    size_t bytes = 0;
    for (const std::string& text : chapter.texts)
        bytes += text.size();
    const size_t perByte = SamplesPerByte * DefaultRate / static_cast<size_t>(std::max(rate, MinRate));
    return std::min(bytes, Most / perByte) * perByte;
}

// How text i of the job's chapter is voiced: narration in the narrator's voice, quoted speech in
// its speaker's voice of the cast, else in the dialogue voice.
VoiceParams TextVoice(const ChapterJob& job, size_t i) {
    const BookChapter& chapter = *job.chapter;
    if (i >= chapter.stretches.size() || chapter.stretches[i].empty()) return job.narration;
    const std::vector<VoiceStretch>& stretches = chapter.stretches[i];
    const std::vector<std::string>* speakers = i < chapter.speakers.size() ? &chapter.speakers[i] : nullptr;
    return WithVoiceChanges(job.narration, stretches, [&](const VoiceStretch& stretch) {
        if (!stretch.dialogue) return job.narration.voice;
        const size_t k = static_cast<size_t>(&stretch - stretches.data());
        if (speakers && k < speakers->size())
            if (const auto cast = job.cast.find((*speakers)[k]); cast != job.cast.end()) return cast->second;
        return job.dialogue.voice;
    });
}

// The worker's whole life, after the fork.
[[noreturn]] void RunWorker(const ChapterJob& job, int reportFd) {
    int status = 0;
    try {
        const BookChapter& chapter = *job.chapter;
        // Captions only when asked for: finding each sentence's sound in its samples costs a
        // pass over every sample, and long sentences are cut by the word events.
        const bool withCaptions = !job.captionsPartPath.empty();
        CaptionRecorder captions(job.sampleRate);
        const WordSink words = [&](const SpokenWord& word) { captions.Word(word.begin, word.end, word.sample); };
        const WordSink* wordSink = withCaptions ? &words : nullptr;
        std::vector<int16_t> spoken;
        spoken.reserve(ExpectedSamples(chapter, std::min(job.narration.rate, job.dialogue.rate)));
        AdviseLargePages(spoken.data(), spoken.capacity() * sizeof(int16_t));
        for (size_t i = 0; i < chapter.texts.size(); ++i) {
            VoiceParams voice = TextVoice(job, i);
            // The chapter's file ends with a silence of its own after its last text.
            const bool paragraphEnd = i < chapter.paragraphEnds.size() && chapter.paragraphEnds[i];
            voice.pauseMs = i + 1 == chapter.texts.size() ? 0
                            : paragraphEnd                ? job.paragraphPause
                                                          : job.sentencePause;
            if (withCaptions)
                captions.Begin(i < chapter.books.size() ? chapter.books[i] : std::string_view(),
                               i < chapter.places.size() ? std::span<const WordPlace>(chapter.places[i])
                                                         : std::span<const WordPlace>());
            SpeakToSamples(Cp1252ToUtf16(chapter.texts[i]), voice, job.sampleRate,
                                [&](std::span<const int16_t> samples) {
                                    spoken.insert(spoken.end(), samples.begin(), samples.end());
                                    if (withCaptions) captions.Add(samples);
                                    return true;
                                },
                                wordSink);
            if (withCaptions) captions.End();
            WriteAll(reportFd, std::string_view(&TextDone, 1));
        }
        const int64_t shift =
            WriteChapterAudio(job.partPath, job.displayName, *job.format, job.sampleRate, std::move(spoken), job.tags);
        if (withCaptions) {
            std::vector<CaptionCue> cues = captions.Cues();
            for (CaptionCue& cue : cues) {
                cue.start += shift;
                cue.end += shift;
            }
            WriteCaptionsFile(job.captionsPartPath, CaptionsPath(job.displayName), cues, job.sampleRate);
        }
    } catch (const std::exception& error) {
        WriteAll(reportFd, ErrorMark + std::string(error.what()));
        status = 1;
    }
    ::_exit(status); // no exit handlers: they belong to the parent's copy of the program
}

void ResetSignalsForWorker(pid_t parent) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT}) {
        // A hangup or Ctrl+C the tool was started to ignore (nohup) must not end its workers either.
        if ((signal == SIGINT || signal == SIGHUP) && !AnswersStopSignal(signal)) continue;
        std::signal(signal, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(1); // the parent died before the line above
}

} // namespace

ChapterWorker::ChapterWorker(const ChapterJob& job, std::span<const int> closeInWorker) : job_(job) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("Cannot start a worker: ") + std::strerror(errno));
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) {
        const int error = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        throw std::runtime_error(std::string("Cannot start a worker: ") + std::strerror(error));
    }
    if (pid_ == 0) {
        ResetSignalsForWorker(parent);
        ::close(fds[0]);
        for (int fd : closeInWorker)
            ::close(fd);
        RunWorker(job_, fds[1]);
    }
    ::close(fds[1]);
    reportFd_ = fds[0];
    ::fcntl(reportFd_, F_SETFL, O_NONBLOCK);
}

ChapterWorker::~ChapterWorker() {
    if (pid_ > 0) Kill();
    if (reportFd_ >= 0) ::close(reportFd_);
}

size_t ChapterWorker::ReadReports() {
    size_t texts = 0;
    char buffer[512];
    for (;;) {
        const ssize_t count = ::read(reportFd_, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) break; // EAGAIN: nothing more for now
        if (count == 0) {
            ended_ = true;
            break;
        }
        for (ssize_t i = 0; i < count; ++i) {
            if (errorStarted_)
                error_ += buffer[i];
            else if (buffer[i] == ErrorMark)
                errorStarted_ = true;
            else if (buffer[i] == TextDone)
                ++texts;
        }
    }
    return texts;
}

std::string ChapterWorker::Error() const {
    if (errorStarted_ && error_.empty()) return "Cannot write " + job_.displayName;
    return error_;
}

int ChapterWorker::Wait() {
    int status = 0;
    if (pid_ <= 0) return status;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
}

void ChapterWorker::Kill() {
    if (pid_ <= 0) return; // reaped already: the number may belong to another process now
    ::kill(pid_, SIGTERM);
    Wait();
}

} // namespace pathwend
