#pragma once
// The read-along EPUB 3 book: the chapters' text, their audio and the media overlays that pair
// them, zipped with libzip.
#include <ctime>
#include <span>
#include <string>

#include "export/writers/BookWriter.h"
#include "platform/RtfReader.h"

namespace pathwend {

class EpubWriter : public BookWriter {
  public:
    // book: the document the chapters were read from (their spans are positions of its text);
    // modified: the book's dcterms:modified and the time of every file in the container. The
    // same book, chapters and time give the same bytes.
    EpubWriter(const RtfDocument& book, BookInfo info, std::time_t modified)
        : book_(book), info_(std::move(info)), modified_(modified) {}

    // Writes the container: the mimetype first and stored, then META-INF/container.xml, the
    // package document, the navigation document, the style sheet, the cover and each chapter's
    // document, overlay and audio (stored: it is compressed already).
    void Write(const std::string& path, std::span<const SpokenChapter> chapters) override;

  private:
    const RtfDocument& book_;
    BookInfo info_;
    std::time_t modified_;
};

} // namespace pathwend
