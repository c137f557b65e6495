#pragma once
// The name of a chapter as the listener sees it: in the export's file names and tags, and in the
// desktop's sound menu.
#include <cstdint>
#include <string>

namespace pathwend {

// "Preface" for chapter 0; else the words the chapter-heading row speaks for the number, each
// word capitalised ("Chapter Seventy Nine"), UTF-8; "Chapter N" for a number no row records.
std::string ChapterTitle(int32_t chapter);

} // namespace pathwend
