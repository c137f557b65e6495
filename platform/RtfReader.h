#pragma once
// Our RTF reader: turns the bytes of an RTF file into formatted text (paragraphs of runs),
// the form the rich text view shows and the reading pipeline reads.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pathwend {

struct CharFormat {
    std::string fontName; // from the font table; empty = the view's default font
    int halfPoints = 0;   // \fsN; 0 = the view's default size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    uint32_t color = 0;    // 0xRRGGBB from the colour table
    bool hasColor = false; // false = the view's default text colour
    bool operator==(const CharFormat&) const = default;
};

enum class Alignment { Left, Center, Right, Justify };

struct TextRun {
    std::string text; // Windows-1252; never holds CR or LF
    CharFormat format;
};

// Paragraph spacing and indents are in twips (1/20 point), as RTF gives them.
struct ParagraphSpacing {
    int before = 0;      // \sbN
    int after = 0;       // \saN
    int firstIndent = 0; // \fiN, relative to the left indent; may be negative
    int leftIndent = 0;  // \liN
    bool operator==(const ParagraphSpacing&) const = default;
};

struct RtfParagraph {
    std::vector<TextRun> runs;
    Alignment alignment = Alignment::Left;
    ParagraphSpacing spacing;
};

// A document always holds at least one paragraph. Every paragraph but the last ended
// with \par (or \line, which the view treats as a paragraph end); the last one holds
// whatever followed the last paragraph end and is often empty.
struct RtfDocument {
    std::vector<RtfParagraph> paragraphs{1};
    // The text as the view reports it: paragraphs joined by CR LF, Windows-1252.
    std::string PlainText() const;
    // PlainText().size(), without building it.
    size_t TextLength() const;
};

// Whether the bytes start as RTF ("{\rtf").
bool LooksLikeRtf(std::string_view bytes);

// Parses RTF bytes. Unbalanced or truncated input gives what was read so far; never throws.
// Text bytes, \'hh and \uN characters (outside the code page: '?') are Windows-1252; \par, \line
// (and \page, \sect, \row) end a paragraph; \tab and \cell give a tab; \~ a no-break space (A0).
// Groups without body text (font and colour tables, which are read, style sheet, info, pictures,
// headers, footers, footnotes, every \* group) are skipped; source line breaks, and NUL, CR and
// LF however escaped, are ignored. A paragraph takes the alignment in force at its end.
// Reading stops where the document's outermost group closes.
RtfDocument ParseRtf(std::string_view bytes);

// Plain text: CR, LF and CR LF each end a paragraph; no formatting.
RtfDocument ParsePlainText(std::string_view bytes);

// The largest book the reader takes: far beyond any novel (the longest run to a few megabytes),
// small enough that the window shows it within seconds in under 200 MB (bench/bench-bigbook.sh).
inline constexpr uint64_t BookSizeLimit = uint64_t{16} << 20;
// The most paragraphs a book may hold, blank ones included: the view keeps a block and a layout
// for each, so a book of many short lines costs far more than its bytes say. At the limit the
// window shows in about a second in under 100 MB and answers a signal at once while it lays out.
inline constexpr size_t BookParagraphLimit = 200'000;

// How many paragraph ends the bytes of a book hold, counted without parsing them: CR, LF and
// CR LF in text; in RTF the control words that end a paragraph (\par, \line, \page, \sect, \row,
// a backslash before a line break), those in skipped groups too. The book has one paragraph more.
size_t CountParagraphEnds(std::string_view bytes);

// Reads a whole book file. Throws std::runtime_error("Cannot open file <name>: <cause>") when
// it cannot be read: the system's reason, or what it is when it is not a regular file (a
// folder, a named pipe, a socket, a device: refused at once), or its size and the limit when it
// is larger than BookSizeLimit (refused before it is read), or its paragraphs and the limit when
// it holds more than BookParagraphLimit (refused before it is parsed). Throws
// "<name> is neither RTF nor text: ..." when more than one byte in a thousand is NUL, as in
// binary files and never in a book's text or RTF. A file with a byte order mark (UTF-8, UTF-16 LE
// or BE, as Windows editors save text) is returned as the Windows-1252 text it holds.
std::string ReadFileBytes(const std::string& path, const std::string& nameForMessage);

// What loading a book into the view does: RTF when the bytes look like RTF, plain text otherwise.
RtfDocument LoadDocument(std::string_view bytes);

} // namespace pathwend
