#pragma once
// SAPI 5 XML, as the reading pipeline writes it, read once for every engine: decoded from
// UTF-16, cut into text and tags, its prosody elements and their attributes read into numbers.
// The engines' translations are readers of what SapiXml::Read finds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pathwend {

// Whether a and b are the same but for the case of ASCII letters, as SAPI compares the names and
// values of elements and attributes.
bool EqualsIgnoringCase(std::u32string_view a, std::string_view b);

// A blank for a control character (C0, DEL, C1), which no engine is to read; else c.
inline char32_t BlankIfControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) ? U' ' : c;
}

// s without the blanks (space, tab, CR, LF) at its ends.
std::u32string_view TrimBlanks(std::u32string_view s);

// The longest silence a <silence msec="N"/> asks for; longer ones are cut to it.
inline constexpr int MaxSilenceMs = 10000;

// The SAPI elements that change how their text is said.
enum class SapiElement { Voice, Emph, Pitch, Volume, Rate };

// The part of speech a <partofsp part="noun|verb"> element gives its word.
enum class SapiWordClass { None, Noun, Verb };

// Places are indexes of characters (code points) in the text as decoded from UTF-16.

// A run of text between two tags: the entities &amp; &lt; &gt; &quot; &apos; and &#N; (&#xN;)
// decoded, every other character as written (control characters too), malformed UTF-16 as
// U+FFFD. Never empty.
struct SapiText {
    std::u32string_view text;
    std::span<const size_t> places; // for each character of text, the place it comes from
};

// The start tag of a prosody element, its attributes read: a number is nullopt where the
// attribute is missing or holds no whole number, and clamped to its range where it does. Only the
// attributes of the element's own kind are read.
struct SapiElementStart {
    SapiElement kind = SapiElement::Voice;
    bool empty = false;           // written <name .../>: it holds for the rest of its enclosing element
    std::optional<int> speed;     // <rate>: absspeed= where it holds a number, else speed=, -10..10
    std::optional<int> middle;    // <pitch>: middle=, -10..10
    std::optional<int> absMiddle; // <pitch>: absmiddle=, -10..10
    std::optional<int> level;     // <volume>: level=, 0..100
    std::string requiredName;     // <voice>: the Name= entry of required=, UTF-8, trimmed; "" for none
    std::string optionalName;     // <voice>: the same of optional=

    // The pitch a <pitch> element sets: middle= where it holds a number, else absmiddle=.
    std::optional<int> Pitch() const { return middle ? middle : absMiddle; }
};

// A complete <partofsp part="...">WORD</partofsp>: the one text between the two tags, blanks
// included, and the part its part= attribute names (None for any other).
struct SapiWord {
    SapiText text;
    SapiWordClass part = SapiWordClass::None;
};

// What SapiXml::Read finds, in the order of the text. `at` is the place of the tag's '<' (of a
// part-of-speech word, its start tag's).
class SapiReader {
  public:
    virtual ~SapiReader() = default;
    virtual void Text(const SapiText& text) = 0;
    // A <silence msec="N"/>, N clamped to 0..MaxSilenceMs; one without a number is not reported.
    virtual void Silence(int ms, size_t at) = 0;
    // Every start tag of a prosody element but an empty <emph/>, which emphasizes nothing.
    virtual void ElementStart(const SapiElementStart& element, size_t at) = 0;
    // A closing tag of a prosody element, whether or not one of its kind is open.
    virtual void ElementEnd(SapiElement kind, size_t at) = 0;
    virtual void Word(const SapiWord& word, size_t at) = 0;
    // The end of the text; at is the number of characters.
    virtual void End(size_t at) = 0;
};

// One text of SAPI 5 XML, decoded. Element and attribute names and values are compared without
// regard to case, as SAPI does. A closing tag is also read with blanks between its '<' and '/'.
// Every other tag (an unknown element, <partofsp> around anything but one text, </silence>) says
// nothing, and its text stays; a '<' that opens no tag is text.
class SapiXml {
  public:
    explicit SapiXml(std::u16string_view sapi);

    // Hands reader what the text holds, in order, and ends with End.
    void Read(SapiReader& reader) const;

    // The index in the SAPI text of the code unit where the character at place begins; a place
    // at or past the end gives the length of the SAPI text.
    uint32_t Unit(size_t place) const { return units_[std::min(place, units_.size() - 1)]; }

  private:
    std::vector<uint32_t> units_; // of each character of input_, then the length of the SAPI text
    std::u32string input_;        // decoded, filling units_ on the way (so declared after it)
};

// A stretch of a text of SAPI 5 XML that is said one way, for the engines that take plain text
// and shape the sound themselves: either a silence or text with the prosody its enclosing
// elements give it. Voice elements say nothing here: the listener's voice speaks.
struct SpeechPiece {
    using Part = SapiWordClass;

    std::string text;              // UTF-8, entities decoded, control characters made blanks
    std::vector<uint32_t> sources; // for each byte of text, the SAPI code unit it comes from
    int silenceMs = 0;             // a <silence msec="N"/> (N clamped to 0..10000), text empty
    bool emphasis = false;         // inside <emph>
    double rate = 1;               // speed factor of <rate speed|absspeed="n">: 3^(n/10)
    double pitch = 1;              // f0 factor of <pitch middle|absmiddle="n">: 2^(n/20)
    double volume = 1;             // gain of <volume level="n">: n/100
    Part part = Part::None;        // a complete <partofsp part="noun|verb">word</partofsp>

    bool operator==(const SpeechPiece&) const = default;
};

// Cuts one text of SAPI 5 XML into pieces, in order: a new piece starts wherever the prosody
// changes, at every silence, and around a part-of-speech word. Elements are read by SapiXml: the
// innermost element of a kind holds, a close closes the innermost open element of its kind, and
// a rate, pitch or volume element without its number changes nothing and is not open. The start
// or end of an element parts words as a blank does: where one falls between two letters or digits,
// the text after it starts with a blank (from the SAPI code unit of its first character). Pieces
// of text are never empty; silences of 0 ms are left out.
std::vector<SpeechPiece> SapiXmlToPieces(std::u16string_view sapi);

// Plain text (no markup) as SAPI 5 XML that SapiXml reads back as the same text.
std::u16string PlainTextToSapiXml(std::u16string_view text);

} // namespace pathwend
