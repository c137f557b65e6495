#pragma once
// The last step of an export: the chapters the workers spoke, turned into one container. Each
// kind of container is a writer of its own behind this interface; the libraries it needs stay
// inside it.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "export/chapters/BookChapters.h"
#include "export/writers/Captions.h"

namespace pathwend {

// One chapter as the workers left it.
struct SpokenChapter {
    const BookChapter* chapter = nullptr; // its texts, their sentences in the book and its title
    std::string audioPath;                // its complete audio file
    std::vector<CaptionCue> cues;         // its captions, timed in milliseconds
    int64_t milliseconds = 0;             // how long its audio plays
};

// What every container says about the book.
struct BookInfo {
    std::string title, author, language; // UTF-8; language as BCP 47 ("en")
    std::vector<std::string> narrators;  // every voice heard, as credited (book::VoiceCredits)
    std::vector<unsigned char> coverJpeg;
};

class BookWriter {
  public:
    virtual ~BookWriter() = default;
    // Writes the book of chapters, in their order, into path (the caller gives it its final
    // name). Throws std::runtime_error saying what could not be written and why.
    virtual void Write(const std::string& path, std::span<const SpokenChapter> chapters) = 0;
};

} // namespace pathwend
