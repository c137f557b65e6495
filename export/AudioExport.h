#pragma once
// The audio mode of pathwend-export: the book spoken into one audio file per chapter.
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/chapters/BookChapters.h"
#include "export/common/ExportOptions.h"

namespace pathwend {

// The export stopped on a stop signal (StopSignals.h); what() says how far it got. The caller
// reports it, then ends with DieOfSignal(Signal()).
class ExportInterrupted : public std::runtime_error {
  public:
    ExportInterrupted(const std::string& message, int signal)
        : std::runtime_error(message), signal_(signal) {}
    int Signal() const { return signal_; }

  private:
    int signal_;
};

// Speaks options.bookFile into options.audioDir, one file per chapter ("00 Preface.ogg",
// "01 Chapter I - The Town at the Bend.ogg", ...), with --jobs worker processes at a time, the
// longest chapters first, and reports progress on progress (a redrawn line when terminal is true,
// else a line per finished chapter). The folder is an OutputFolder: held by this run alone
// (another run's folder is refused at once), every file written under the run's temporary name
// and renamed once complete; on any failure or interruption the workers are stopped and the
// unfinished files removed, so only complete files carry a final name. Before any work it creates
// the folder when missing and refuses, unless options.force, when any of the files already exists.
// SIGHUP counts only when it was not ignored as the export started (nohup).
// Throws std::runtime_error with a message for the user on failure, ExportInterrupted on a signal.
void ExportAudio(const ExportOptions& options, std::ostream& progress, bool terminal);
// The same for chapters read from options.bookFile already; without withCover the files carry
// no cover (a container that shows one of its own holds them). Returns the options the chapters
// were spoken with: the voices as the engines name them, the natural ones when none was given.
ExportOptions ExportAudio(const ExportOptions& options, const std::vector<BookChapter>& chapters,
                          std::ostream& progress, bool terminal, bool withCover = true);

// Speaks options.bookFile into the one file options.audiobookFile (its extension picks the
// container, see AudiobookFormatByExtension) with a chapter mark per chapter, the cover and tags:
// the workers speak the chapters as for ExportAudio, under temporary names in the file's folder,
// then they are joined into a temporary file that is renamed once complete. On any failure or
// interruption no file is left under the final name and no temporary file at all. Refuses,
// unless options.force, when the file exists. Throws as ExportAudio does.
void ExportAudiobook(const ExportOptions& options, std::ostream& progress, bool terminal);

} // namespace pathwend
