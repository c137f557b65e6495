#pragma once
// The read pass without the window: the texts one pass would hand to the voice.
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "export/common/ExportOptions.h"
#include "reading/ReadLoop.h"

namespace pathwend {

// Receives one text as the pass hands it to the voice (SAPI 5 XML, Windows-1252), the chapter
// number the pass holds once that text's rules ran, and what the pass knows of the sentence.
using SpokenTextSink =
    std::function<void(const std::string& sapiXml, int32_t chapter, const SentenceContext& context)>;

// Loads bookFile as the window loads the book, runs one read pass from position from that stops
// at the end of the text instead of waiting, and hands every text the pass speaks to sink, in
// order. Throws std::runtime_error with the window's message when the book cannot be loaded;
// an exception from sink ends the pass and propagates.
void ForEachSpokenText(const std::string& bookFile, int32_t from, const SpokenTextSink& sink);
// The same over the book's text as the window's view holds it (LoadViewText).
void ForEachSpokenTextIn(std::string viewText, int32_t from, const SpokenTextSink& sink);
// The text of bookFile as the window's view holds it: Windows-1252, paragraphs ending in CR LF.
// Throws std::runtime_error with the window's message when the book cannot be loaded.
std::string LoadViewText(const std::string& bookFile);

// The transcript mode: every text of ForEachSpokenText(options.bookFile, options.from) as one
// UTF-8 line (after "<chapter>\t" with options.chapters). Throws std::runtime_error as
// ForEachSpokenText does, when out cannot be written, and when the pass speaks nothing (a book
// with no text to speak), as the audio mode does.
void WriteTranscript(const ExportOptions& options, std::ostream& out);

} // namespace pathwend
