#pragma once
// What the exported files say about the book: its title page as the book prints it, and the
// tags every audio file carries.
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/chapters/BookChapters.h"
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

// Every voice heard with options, as the files credit it: the narration's voice
// ("Flite, voice flite:rms"), then, when it is another one and dialogue is heard, the dialogue's
// ("Festival, voice festival:cmu_us_slt_arctic_hts (dialogue)"), then each other voice of the cast
// with the characters it speaks ("Flite, voice flite:awb (Rab, Tarr)").
std::vector<std::string> VoiceCredits(const ExportOptions& options, bool dialogueHeard);

// The voice of each character who speaks in viewText (the book's view text): own's choices, the
// others cast from the installed voices (AssignCast). A name of own that speaks nowhere in the
// book sets problem and gives an empty cast.
std::map<std::string, std::string> CastVoices(std::string_view viewText, const std::string& narrator,
                                              const std::string& dialogue,
                                              const std::map<std::string, std::string>& own,
                                              std::string& problem);

// Whether any text of chapters is quoted speech, which the dialogue voice speaks.
bool HasDialogue(std::span<const BookChapter> chapters);

// The tags of the file holding track of tracks (counted from 1) titled title: the book as the
// album, the author as artist and album artist, the voices of options in the comment and as its
// narrators (the dialogue voice when dialogueHeard), the cover.
AudioTags FileTags(const std::string& title, int track, int tracks, const ExportOptions& options,
                   bool dialogueHeard, const std::vector<unsigned char>& coverJpeg);

} // namespace pathwend::book
