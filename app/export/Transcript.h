#pragma once
// The transcript mode of pathwend-export: the texts one read pass would hand to the voice.
#include <ostream>

#include "app/export/ExportOptions.h"

namespace pathwend {

// Loads options.bookFile as the window loads the book, runs one read pass from options.from
// that stops at the end of the text instead of waiting, and writes every text the pass speaks
// to out as one UTF-8 line (after "<chapter>\t" with options.chapters). Throws
// std::runtime_error with the window's message when the book cannot be loaded, and when out
// cannot be written.
void WriteTranscript(const ExportOptions& options, std::ostream& out);

} // namespace pathwend
