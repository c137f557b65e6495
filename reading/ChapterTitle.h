#pragma once
// The name of a chapter as the listener sees it, in one spelling everywhere: the window's Chapters
// menu, the desktop's sound menu, and the export's chapter marks, tags and file names.
#include <cstdint>
#include <string>
#include <string_view>

namespace pathwend {

// "Chapter IX: Mr. Spurling's Bill" from the heading line "CHAPTER IX" and the title line under
// it, "Mr. Spurling's Bill" (both Windows-1252, blanks around them ignored; title may be empty).
// The heading's upper-case words are capitalised but for Roman numerals, its closing full stop or
// colon goes, and a letter-spaced heading closes up ("P R E F A C E" is "Preface"). UTF-8.
std::string ChapterName(std::string_view heading, std::string_view title = {});

// "PREFACE" for the letter-spaced heading "P R E F A C E" (three or more capitals, one blank
// between each, blanks around them ignored); empty for any other line.
std::string ClosedUpLetters(std::string_view line);

// The name of a chapter known only by its number: "Preface" for 0, else the name of the heading
// its chapter-heading row finds ("Chapter IX"); "Chapter N" for a number no row records. UTF-8.
std::string ChapterTitle(int32_t chapter);

} // namespace pathwend
