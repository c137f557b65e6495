#pragma once
// The EPUB mode of pathwend-export: the book spoken into one read-along EPUB 3 book.
#include <ostream>

#include "export/common/ExportOptions.h"

namespace pathwend {

// Speaks options.bookFile chapter by chapter as --audio does (with --jobs workers and the voice
// options, progress on progress as there), then packs the text, the audio (MP3) and the
// sentences' timing into options.epubFile. The file's folder is an OutputFolder, taken before the
// book is read (another run's folder is refused at once, naming that run); all the work happens in
// a hidden folder under this run's temporary name there, removed at the end (or, when the run is
// killed, by the next run into the folder); the book gets its final name only when complete, and
// without options.force never replaces a file (the existing file is refused before any work).
// dcterms:modified is SOURCE_DATE_EPOCH when set, else now. Throws std::runtime_error naming the
// file and the cause on failure, ExportInterrupted on a signal; no file of the final name and no
// work folder is left behind.
void ExportEpub(const ExportOptions& options, std::ostream& progress, bool terminal);

} // namespace pathwend
