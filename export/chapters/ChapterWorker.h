#pragma once
// One chapter spoken into its audio file by a process of its own. espeak-ng keeps one state per
// process, so chapters are spoken side by side only in separate processes; and a fresh process
// for every chapter makes a chapter's audio the same whatever was spoken before it.
#include <map>
#include <span>
#include <string>
#include <sys/types.h>

#include "export/chapters/BookChapters.h"
#include "export/writers/AudioFile.h"
#include "speech/VoiceParams.h"

namespace pathwend {

struct ChapterJob {
    const BookChapter* chapter = nullptr;
    const AudioFormat* format = nullptr;
    AudioTags tags;
    std::string partPath; // the file the worker writes; the caller renames it when the worker succeeded
    std::string captionsPartPath; // where the worker writes the chapter's captions; empty: none
    std::string displayName;      // the chapter's file name, for messages
    int sampleRate = 0;           // of the chapter's audio
    VoiceParams narration;        // how narration is voiced
    VoiceParams dialogue;         // how quoted speech is voiced
    std::map<std::string, std::string> cast; // the voice of each character who has one
    int sentencePause = DefaultSentencePause;   // ms after a sentence (none after the chapter's last)
    int paragraphPause = DefaultParagraphPause; // ms after a paragraph's last sentence
};

class ChapterWorker {
  public:
    // Forks the worker. The calling process must not have started espeak-ng (the worker starts
    // it afresh) and must have no other threads. The worker gets the default signal actions and
    // an empty signal mask (a signal the export does not answer stays ignored), dies when the calling process
    // dies, and closes closeInWorker.
    // Throws std::runtime_error when the process cannot be made.
    ChapterWorker(const ChapterJob& job, std::span<const int> closeInWorker);
    ~ChapterWorker(); // kills and reaps a worker that is still there
    ChapterWorker(const ChapterWorker&) = delete;
    ChapterWorker& operator=(const ChapterWorker&) = delete;

    const ChapterJob& Job() const { return job_; }
    // The end of the pipe the worker reports on; readable when it has news.
    int ReportFd() const { return reportFd_; }
    // Reads what the worker reported without blocking; returns how many more texts it has spoken.
    size_t ReadReports();
    // Whether the worker closed its pipe: it has ended (or is about to); Wait does not block long.
    bool Ended() const { return ended_; }
    // The error message the worker reported; empty when it reported none.
    std::string Error() const;
    // Reaps the worker and returns its wait status (0 once it was reaped).
    int Wait();
    // Ends the worker at once (SIGTERM) and reaps it; nothing once it was reaped.
    void Kill();

  private:
    ChapterJob job_;
    pid_t pid_ = -1;
    int reportFd_ = -1;
    bool ended_ = false;
    bool errorStarted_ = false;
    std::string error_;
};

} // namespace pathwend
