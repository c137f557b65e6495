#pragma once
// Windows-1252 <-> Unicode. The book, the rule tables and every text of the reading
// pipeline are 8-bit Windows-1252 strings; text becomes Unicode only at the edges
// (the Qt view, the speech engine, the terminal).
#include <string>
#include <string_view>

namespace pathwend {

// The byte that stands for a character the code page has not (an emoji, a CJK letter, a bad
// UTF-8 sequence): 81, which the code page leaves undefined. It reads as U+FFFD.
constexpr char kStandIn = '\x81';

// Unicode code point of one Windows-1252 byte. Four of the bytes the code page leaves
// undefined (8D, 8F, 90, 9D) map to the C1 control of the same value, as Windows does; the
// stand-in 81 maps to U+FFFD.
char32_t Cp1252ToCodePoint(unsigned char byte);

// Windows-1252 byte for a code point; kStandIn when the code page has no such character.
char CodePointToCp1252(char32_t cp);

// Decodes one UTF-8 sequence at text[pos] (pos < text.size()). Returns true with the code point
// in cp and pos advanced past it, or false with pos advanced past the maximal ill-formed subpart
// (so each bad sequence counts once).
bool DecodeUtf8(std::string_view text, size_t& pos, char32_t& cp);

// Appends the UTF-8 bytes of a code point.
void AppendUtf8(std::string& out, char32_t cp);

// Whole strings. UTF-8 input that is not well formed yields kStandIn for each bad sequence.
std::string Cp1252ToUtf8(std::string_view text);
std::string Utf8ToCp1252(std::string_view utf8);
std::u16string Cp1252ToUtf16(std::string_view text);
std::string Utf16ToCp1252(std::u16string_view utf16);

} // namespace pathwend
