#pragma once
// One chapter's spoken samples into one finished, tagged audio file: what every chapter file of
// the export goes through.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "export/writers/AudioFile.h"

namespace pathwend {

// Masters spoken (MasterChapter), encodes it into path in format at sampleRate (any format of
// AudioFormatByExtension: "mp3", "m4a", ...; or a ChapterStreamFormat) and writes tags (none for
// a chapter stream). The file is complete and on the disk when this returns; the caller gives
// it its final name. Returns the mastering's shift: spoken sample i is at i + shift in the file.
// Throws std::runtime_error naming displayName on failure; the file must then be removed.
int64_t WriteChapterAudio(const std::string& path, const std::string& displayName, const AudioFormat& format,
                          int sampleRate, std::vector<int16_t> spoken, const AudioTags& tags);

} // namespace pathwend
