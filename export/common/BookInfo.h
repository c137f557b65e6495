#pragma once
// What the exported files say about the book: its title page as the book prints it, and the
// tags every audio file carries.
#include <string>
#include <vector>

#include "export/common/ExportOptions.h"
#include "export/writers/AudioFile.h"

namespace pathwend::book {

inline constexpr const char* Title = "Pathwend";
inline constexpr const char* PrintedTitle = "PATHWEND"; // as the title page prints it
inline constexpr const char* Subtitle = "A Tale of the River and the Road";
inline constexpr const char* Author = "Tolliver";
inline constexpr const char* Genre = "Audiobook";

// The year of the recording, "2026": from SOURCE_DATE_EPOCH when it holds a number, so that two
// exports of one book can be byte-identical, else from the clock.
std::string RecordingYear();

// The tags of the file holding track of tracks (counted from 1) titled title: the book as the
// album, the author as artist and album artist, the voices of options in the comment, the cover.
AudioTags FileTags(const std::string& title, int track, int tracks, const ExportOptions& options,
                   const std::vector<unsigned char>& coverJpeg);

} // namespace pathwend::book
