#include "export/AudioExport.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <numeric>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "export/chapters/BookChapters.h"
#include "export/chapters/ChapterWorker.h"
#include "export/common/BookInfo.h"
#include "export/common/ChildOutput.h"
#include "export/common/Cover.h"
#include "export/common/ExportProgress.h"
#include "export/common/OutputFolder.h"
#include "export/common/StopSignals.h"
#include "export/writers/AudioFile.h"
#include "export/writers/Audiobook.h"
#include "export/writers/Captions.h"
#include "export/writers/Transcript.h"
#include "speech/Voices.h"

namespace pathwend {

namespace {

namespace fs = std::filesystem;

struct ChapterFile {
    // Points into the caller's chapter vector, which must outlive the plan and the run that uses
    // it.
    const BookChapter* chapter;
    int track;                // counted from 1, for the tags
    std::string name;         // "01 Chapter One.ogg"
    std::string captionsName; // "01 Chapter One.vtt"; empty without --captions
    fs::path path, captions;  // their final paths in the folder; captions empty without --captions
    std::string partName;     // the name the file is written for in the folder (its temporary name's)
};

// Counts the CPUs this process may run on, not those of the machine: started under taskset with 2
// of 16 cores it gives 2. The result is at least 1 even when sysconf fails with -1, and
// ExportRun::Run depends on that.
int CoreCount() {
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) return std::max(1, CPU_COUNT(&cpus));
    return std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
}

std::vector<ChapterFile> PlanFiles(const std::vector<BookChapter>& chapters, const OutputFolder& folder,
                                   std::string_view extension, bool captions) {
    // Needs at least one chapter, because of back(). The width follows the last chapter's number
    // with a minimum of two digits: 9 gives 2, 120 gives 3.
    const int digits = std::max<int>(2, std::to_string(chapters.back().track).size());
    std::vector<ChapterFile> files;
    for (const BookChapter& chapter : chapters) {
        const std::string name = ChapterFileName(chapter, digits, extension);
        // The tag number is the position in the list plus one, separate from chapter.track: a
        // chapter with track 0 in first place is tagged 1. The part name starts out equal to the
        // final name; ExportAudiobook replaces it.
        ChapterFile file{&chapter, static_cast<int>(files.size()) + 1, name, {}, folder.FinalPath(name), {}, name};
        if (captions) {
            file.captionsName = CaptionsPath(name);
            file.captions = folder.FinalPath(file.captionsName);
        }
        files.push_back(std::move(file));
    }
    return files;
}

// Refuses a folder under any of the files' names, and unless force any file there.
void RefuseExisting(const std::vector<ChapterFile>& files, bool force) {
    std::vector<const fs::path*> existing;
    for (const ChapterFile& file : files)
        for (const fs::path* path : {&file.path, &file.captions}) {
            if (path->empty()) continue;
            RefuseTaken(*path, path->string(), true, "move it away or write the chapters into another folder");
            std::error_code error;
            if (!force && fs::exists(fs::symlink_status(*path, error))) existing.push_back(path);
        }
    if (existing.empty()) return;
    std::string message = existing.front()->string() + " already exists";
    if (existing.size() > 1)
        message += " (and " + std::to_string(existing.size() - 1) + " more of the files)";
    throw std::runtime_error(message + "; add --force to replace them");
}

// The captions go first: a chapter's audio file under its final name always has its captions.
void Publish(const OutputFolder& folder, const ChapterFile& file, bool force) {
    if (!file.captionsName.empty()) folder.Publish(file.captionsName, force);
    folder.Publish(file.partName, force);
}

// The voices of the options as the engines name them, the natural ones when none is given, and
// the rate the chapters are written at: the highest the voices speak at.
struct ChosenVoices {
    std::string narrator;
    std::string dialogue;
    std::map<std::string, std::string> cast;
    int sampleRate = 0;
    std::string problem; // a voice asked for that cannot speak, and why
};

ChosenVoices ChooseVoices(const ExportOptions& options) {
    ChosenVoices chosen;
    const auto check = [&](const std::string& name) {
        VoiceCheck found = CheckVoice(name);
        if (found.name.empty() && chosen.problem.empty()) chosen.problem = "The voice " + name + ": " + found.problem;
        return found.name;
    };
    chosen.narrator = options.voice.empty() ? NaturalNarrator() : check(options.voice);
    chosen.dialogue = !options.dialogueVoice.empty() ? check(options.dialogueVoice)
                      : options.voice.empty()        ? NaturalDialogue(chosen.narrator)
                                                     : std::string();
    if (!chosen.problem.empty()) return chosen;
    if (!options.noCast) {
        std::map<std::string, std::string> own;
        for (const auto& [character, voice] : options.castVoices)
            own[character] = check(voice);
        if (!chosen.problem.empty()) return chosen;
        chosen.cast = book::CastVoices(LoadViewText(options.bookFile), chosen.narrator,
                                       chosen.dialogue.empty() ? chosen.narrator : chosen.dialogue, own,
                                       chosen.problem);
        if (!chosen.problem.empty()) return chosen;
    }
    chosen.sampleRate = VoiceSampleRate(chosen.narrator);
    if (!chosen.dialogue.empty()) chosen.sampleRate = std::max(chosen.sampleRate, VoiceSampleRate(chosen.dialogue));
    for (const auto& [character, voice] : chosen.cast)
        chosen.sampleRate = std::max(chosen.sampleRate, VoiceSampleRate(voice));
    return chosen;
}

// Chooses the voices in a process of its own: this one must start no engine before it forks the
// workers. The engines' own complaints (a missing MBROLA program) stay out of the progress. The
// child chooses while this process goes on (reads the book); Take gives its choice.
class VoiceChoice {
  public:
    explicit VoiceChoice(const ExportOptions& options)
        : child_(
              [&options](int fd) {
                  if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) ::dup2(null, STDERR_FILENO);
                  ChosenVoices chosen;
                  try {
                      chosen = ChooseVoices(options);
                  } catch (const std::exception& error) {
                      chosen.problem = error.what();
                  }
                  std::string cast = std::to_string(chosen.cast.size()) + '\n';
                  for (const auto& [character, voice] : chosen.cast)
                      cast += character + '\t' + voice + '\n';
                  ChildOutput::WriteAll(fd, chosen.narrator + '\n' + chosen.dialogue + '\n' +
                                                std::to_string(chosen.sampleRate) + '\n' + cast +
                                                chosen.problem);
              },
              "Cannot check the voice") {}

    ChosenVoices Take() {
        ChosenVoices chosen;
        std::istringstream lines(child_.Take().bytes);
        std::string rate;
        if (!std::getline(lines, chosen.narrator) || !std::getline(lines, chosen.dialogue) ||
            !std::getline(lines, rate))
            return {{}, {}, {}, 0, "The speech engines could not be asked about the voices"};
        chosen.sampleRate = std::atoi(rate.c_str());
        std::string count, line;
        std::getline(lines, count);
        for (int i = std::atoi(count.c_str()); i > 0 && std::getline(lines, line); --i)
            if (const size_t tab = line.find('\t'); tab != std::string::npos)
                chosen.cast[line.substr(0, tab)] = line.substr(tab + 1);
        std::getline(lines, chosen.problem, '\0');
        return chosen;
    }

  private:
    ChildOutput child_;
};

// The options with the voices chosen and the rate they are written at. A voice asked for that
// cannot speak is an error that says why (the package to install, for instance).
ExportOptions CheckedVoices(ExportOptions options, VoiceChoice& choice) {
    const ChosenVoices chosen = choice.Take();
    if (!chosen.problem.empty()) throw std::runtime_error(chosen.problem);
    options.voice = chosen.narrator;
    options.dialogueVoice = chosen.dialogue == chosen.narrator ? std::string() : chosen.dialogue;
    options.sampleRate = chosen.sampleRate;
    options.cast = chosen.cast;
    return options;
}

// Picks the most telling reason: the worker's own message, then the signal that killed it, then a
// general sentence. The last also covers a worker that exited with 0 but reported fewer texts than
// its chapter has.
std::string WorkerEnd(const ChapterWorker& worker, int status) {
    const std::string error = worker.Error();
    if (!error.empty()) return error;
    if (WIFSIGNALED(status))
        return "Speaking " + worker.Job().displayName + " was stopped by signal " +
               std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    return "Speaking " + worker.Job().displayName + " ended early";
}

// Runs the files' workers, longest chapter first, with at most jobs of them speaking at a time: a
// worker that has spoken its chapter's last text only masters and writes its file, and waits for
// the disk, so the next one starts then. Each finished file
// gets its final name when publish, else it is left under its temporary name for the caller.
class ExportRun {
  public:
    // The folder, format, options and progress are held by reference and must outlive the run; the
    // files and the cover are its own.
    ExportRun(const OutputFolder& folder, std::vector<ChapterFile> files, const AudioFormat& format,
              const ExportOptions& options, ExportProgress& progress, std::vector<unsigned char> coverJpeg,
              bool publish)
        : folder_(folder), files_(std::move(files)), format_(format), options_(options), progress_(progress),
          cover_(std::move(coverJpeg)), publish_(publish) {}

    void Run(int jobs, bool terminal) {
        std::vector<size_t> order(files_.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return files_[a].chapter->spokenLength > files_[b].chapter->spokenLength;
        });
        size_t next = 0;
        while (next < order.size() || !running_.empty()) {
            while (next < order.size() && Speaking() < static_cast<size_t>(jobs))
                Start(files_[order[next++]]);
            Wait(terminal ? 200 : -1);
            progress_.Tick();
        }
    }

    // Throws ExportInterrupted when a stop signal came in.
    void CheckSignals() const {
        if (const int signal = signals_.Take()) throw Interrupt(signal);
    }

    // Stops every worker and removes the files they had begun.
    void Abandon() {
        // The worker is killed before its files are discarded, since a live one could go on
        // writing. Chapters already finished are no longer in running_, so published files stay.
        for (Running& running : running_) {
            running.worker->Kill();
            folder_.Discard(running.file->partName);
            if (!running.file->captionsName.empty()) folder_.Discard(running.file->captionsName);
        }
        running_.clear();
    }

  private:
    size_t Speaking() const {
        return static_cast<size_t>(std::count_if(running_.begin(), running_.end(), [](const Running& r) {
            return r.spoken < r.file->chapter->texts.size();
        }));
    }

    void Start(const ChapterFile& file) {
        ChapterJob job;
        job.chapter = file.chapter;
        job.format = &format_;
        job.tags = book::FileTags(file.chapter->title, file.track, static_cast<int>(files_.size()), options_,
                                  book::HasDialogue({file.chapter, 1}), cover_);
        job.partPath = folder_.TemporaryPath(file.partName).string();
        if (!file.captionsName.empty())
            job.captionsPartPath = folder_.TemporaryPath(file.captionsName).string();
        job.displayName = file.path.string();
        job.sampleRate = options_.sampleRate;
        job.narration = options_.VoiceFor(false);
        job.dialogue = options_.VoiceFor(true);
        job.cast = options_.cast;
        job.sentencePause = options_.sentencePause;
        job.paragraphPause = options_.paragraphPause;
        std::vector<int> parentFds{signals_.Fd()};
        for (const Running& running : running_)
            parentFds.push_back(running.worker->ReportFd());
        running_.push_back({std::make_unique<ChapterWorker>(job, parentFds), &file});
    }

    void Wait(int timeoutMs) {
        std::vector<pollfd> fds{{signals_.Fd(), POLLIN, 0}};
        for (const Running& running : running_)
            fds.push_back({running.worker->ReportFd(), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR)
            throw std::runtime_error(std::string("Cannot watch the workers: ") + std::strerror(errno));
        if (const int signal = signals_.Take()) throw Interrupt(signal);
        for (size_t i = 0; i < running_.size();) {
            ChapterWorker& worker = *running_[i].worker;
            const ChapterFile& file = *running_[i].file;
            const size_t before = running_[i].spoken;
            const size_t now = before + worker.ReadReports();
            for (size_t t = before; t < now && t < file.chapter->texts.size(); ++t)
                progress_.TextDone(SpokenLength(file.chapter->texts[t]));
            running_[i].spoken = now;
            if (!worker.Ended()) {
                ++i;
                continue;
            }
            const int status = worker.Wait();
            if (WIFSIGNALED(status) && IsStopSignal(WTERMSIG(status))) throw Interrupt(WTERMSIG(status));
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || now != file.chapter->texts.size())
                throw std::runtime_error(WorkerEnd(worker, status));
            if (publish_) Publish(folder_, file, options_.force);
            running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
            ++finished_;
            progress_.ChapterDone(file.name);
        }
    }

    // The message promises that no unfinished file is left, which holds because the callers clean
    // up before the exception leaves them. For an audiobook no count is given, as its chapter
    // files are temporary.
    ExportInterrupted Interrupt(int signal) const {
        if (!publish_)
            return ExportInterrupted("Interrupted: the book file was not finished, and no unfinished file was left",
                                     signal);
        return ExportInterrupted("Interrupted: " + std::to_string(finished_) + " of " +
                                     std::to_string(files_.size()) +
                                     " chapter files were finished; no unfinished file was left",
                                 signal);
    }

    const OutputFolder& folder_;
    std::vector<ChapterFile> files_;
    const AudioFormat& format_;
    const ExportOptions& options_;
    ExportProgress& progress_;
    std::vector<unsigned char> cover_;
    bool publish_;
    // Lives as long as the run, so a second Ctrl+C during the cleanup in the callers' catch blocks
    // is held until the run is destroyed. Being declared before running_, it is also destroyed
    // after it.
    StopSignals signals_;
    struct Running {
        std::unique_ptr<ChapterWorker> worker;
        // Points into files_, which must therefore not be resized or reordered during the run.
        const ChapterFile* file;
        size_t spoken = 0; // texts the worker has reported
    };
    std::vector<Running> running_;
    size_t finished_ = 0;
};

// The chapters spoken into their files with the voices choice makes and the cover, when there is
// one; returns the options they were spoken with.
ExportOptions ExportChapters(const ExportOptions& given, VoiceChoice& choice, const std::vector<BookChapter>& chapters,
                    std::ostream& progressOut, bool terminal, BookCover* cover) {
    const ExportOptions options = CheckedVoices(given, choice);
    const AudioFormat* format = AudioFormatByName(options.format);
    if (!format) throw std::runtime_error("Unknown audio format " + options.format);
    if (chapters.empty()) throw std::runtime_error("The book " + options.bookFile + " has no text to speak");
    const OutputFolder folder(options.audioDir);
    std::vector<ChapterFile> files = PlanFiles(chapters, folder, format->extension, options.captions);
    RefuseExisting(files, options.force);

    size_t length = 0;
    for (const BookChapter& chapter : chapters)
        length += chapter.spokenLength;
    ExportProgress progress(progressOut, terminal, files.size(), length);
    ExportRun run(folder, std::move(files), *format, options, progress,
                  cover ? cover->Take() : std::vector<unsigned char>(), true);
    try {
        run.Run(options.jobs > 0 ? options.jobs : CoreCount(), terminal);
    } catch (...) {
        run.Abandon();
        progress.Close();
        throw;
    }
    progress.Close();
    return options;
}

} // namespace

void ExportAudio(const ExportOptions& options, std::ostream& progressOut, bool terminal) {
    // The voices are chosen and the cover drawn by children of their own while the book is read.
    VoiceChoice choice(options);
    BookCover cover;
    const std::vector<BookChapter> chapters = ReadBookChapters(options.bookFile);
    ExportChapters(options, choice, chapters, progressOut, terminal, &cover);
}

ExportOptions ExportAudio(const ExportOptions& given, const std::vector<BookChapter>& chapters,
                          std::ostream& progressOut, bool terminal, bool withCover) {
    VoiceChoice choice(given);
    std::optional<BookCover> cover;
    if (withCover) cover.emplace();
    return ExportChapters(given, choice, chapters, progressOut, terminal, cover ? &*cover : nullptr);
}

void ExportAudiobook(const ExportOptions& given, std::ostream& progressOut, bool terminal) {
    const fs::path bookPath = given.audiobookFile;
    RefuseTaken(bookPath, bookPath.string(), given.force,
                "name the audiobook's file, such as " +
                    (bookPath / (std::string(book::Title) + bookPath.extension().string())).string());
    VoiceChoice choice(given);
    BookCover drawing; // while the voices are chosen and the book is read
    const ExportOptions options = CheckedVoices(given, choice);
    const fs::path path = options.audiobookFile;
    const std::string extension = path.extension().string();
    const AudioFormat* format = AudiobookFormatByExtension(extension.empty() ? extension : extension.substr(1));
    if (!format) throw std::runtime_error("Unknown audiobook file type " + path.string());
    const std::vector<BookChapter> chapters = ReadBookChapters(options.bookFile);
    if (chapters.empty()) throw std::runtime_error("The book " + options.bookFile + " has no text to speak");
    const OutputFolder folder(path.has_parent_path() ? path.parent_path() : fs::path("."));

    // The workers' chapters wait under temporary names of this run in the book's folder until the
    // book is joined.
    const AudioFormat& streamFormat = ChapterStreamFormat(*format);
    const std::string bookName = path.filename().string();
    std::vector<ChapterFile> files = PlanFiles(chapters, folder, streamFormat.extension, false);
    std::vector<ChapterStream> streams;
    size_t length = 0;
    for (ChapterFile& file : files) {
        file.name = file.chapter->title;
        file.path = path; // what a worker's messages name
        file.partName = bookName + "." + std::to_string(file.track) + ".chapter";
        streams.push_back({folder.TemporaryPath(file.partName).string(), file.chapter->title});
        length += file.chapter->spokenLength;
    }
    const auto removeParts = [&] {
        for (const ChapterFile& file : files)
            folder.Discard(file.partName);
        folder.Discard(bookName);
    };

    ExportProgress progress(progressOut, terminal, files.size(), length);
    std::vector<unsigned char> cover = drawing.Take();
    ExportRun run(folder, files, streamFormat, options, progress, cover, false);
    try {
        run.Run(options.jobs > 0 ? options.jobs : CoreCount(), terminal);
        const AudioTags tags = book::FileTags(book::Title, 1, 1, options, book::HasDialogue(chapters), cover);
        WriteAudiobook(folder.TemporaryPath(bookName).string(), path.string(), *format, streams, tags,
                       [&] { run.CheckSignals(); });
        folder.Publish(bookName, options.force);
    } catch (...) {
        run.Abandon();
        removeParts();
        progress.Close();
        throw;
    }
    removeParts();
    progress.Close();
}

} // namespace pathwend
