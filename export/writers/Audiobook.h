#pragma once
// The book in one file: the chapters, spoken and encoded by the workers, joined packet by packet
// behind one header that holds a chapter mark for each.
#include <functional>
#include <span>
#include <string>

#include "export/writers/AudioFile.h"

namespace pathwend {

struct ChapterStream {
    std::string path;  // written by a worker in ChapterStreamFormat(format)
    std::string title; // the chapter mark's title, UTF-8
};

// Writes path in format (an AudiobookFormatByExtension) from chapters, in order: their packets
// unchanged, each chapter mark starting at its chapter's first packet and the last one ending at
// the end, then the tags. poll is called between chapters and every few hundred packets, and
// may throw to stop. The file is complete and on the disk when this returns. Throws
// std::runtime_error naming displayName on failure; the file must then be removed.
void WriteAudiobook(const std::string& path, const std::string& displayName, const AudioFormat& format,
                    std::span<const ChapterStream> chapters, const AudioTags& tags,
                    const std::function<void()>& poll);

} // namespace pathwend
