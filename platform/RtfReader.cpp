/*
 * Turns the bytes of a book file into paragraphs of formatted runs, for RTF as well as plain text.
 * ReadFileBytes comes first: it converts Unicode text to Windows-1252 and throws on files that are
 * unreadable, mostly binary or too long, so its result is what LoadDocument should be given.
 * LoadDocument then picks a parser by the first bytes. The RTF parser is a single forward pass
 * over the input in which groups save and restore a formatting state, and text goes wherever the
 * current destination sends it. Font and colour tables are gathered on the way and looked up when
 * a run is started.
 */
#include "platform/RtfReader.h"

#include "platform/Codepage1252.h"
#include "platform/WholeFile.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>

namespace pathwend {

namespace {

// Where the text of the current group goes.
enum class Destination : uint8_t { Body, FontTable, ColorTable, Skip };

// What a control word does, as carried out by RtfParser::Apply. Many words share one action: line,
// page, sect and row all end a paragraph just as par does, and cell becomes a tab, so a table row
// reads as one paragraph of tabbed cells.
enum class Keyword : uint8_t {
    ParagraphEnd,
    Tab,
    Char, // a fixed character, KeywordEntry::ch
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    FontSize,
    Font,
    DefaultFont,
    Color,
    Red,
    Green,
    Blue,
    AlignLeft,
    AlignCenter,
    AlignRight,
    Justify,
    ResetParagraph,
    SpaceBefore,
    SpaceAfter,
    FirstIndent,
    LeftIndent,
    ResetCharacter,
    Unicode,
    UnicodeSkipCount,
    Binary,
    FontTable,
    ColorTable,
    SkipGroup, // a destination without body text
};

// ch is read for Keyword::Char alone and is a Windows-1252 byte, ready to be appended to the text,
// as '\x97' is for the em dash.
struct KeywordEntry {
    std::string_view name;
    Keyword keyword;
    char ch = 0;
};

// Sorted by name for the binary search in FindKeyword.
constexpr std::array kKeywords = std::to_array<KeywordEntry>({
    {"annotation", Keyword::SkipGroup},
    {"author", Keyword::SkipGroup},
    {"b", Keyword::Bold},
    {"bin", Keyword::Binary},
    {"blue", Keyword::Blue},
    {"bullet", Keyword::Char, '\x95'},
    {"buptim", Keyword::SkipGroup},
    {"cell", Keyword::Tab},
    {"cf", Keyword::Color},
    {"colortbl", Keyword::ColorTable},
    {"comment", Keyword::SkipGroup},
    {"creatim", Keyword::SkipGroup},
    {"deff", Keyword::DefaultFont},
    {"doccomm", Keyword::SkipGroup},
    {"emdash", Keyword::Char, '\x97'},
    {"emspace", Keyword::Char, ' '},
    {"endash", Keyword::Char, '\x96'},
    {"enspace", Keyword::Char, ' '},
    {"f", Keyword::Font},
    {"fi", Keyword::FirstIndent},
    {"filetbl", Keyword::SkipGroup},
    {"fldinst", Keyword::SkipGroup},
    {"fonttbl", Keyword::FontTable},
    {"footer", Keyword::SkipGroup},
    {"footerf", Keyword::SkipGroup},
    {"footerl", Keyword::SkipGroup},
    {"footerr", Keyword::SkipGroup},
    {"footnote", Keyword::SkipGroup},
    {"fs", Keyword::FontSize},
    {"ftncn", Keyword::SkipGroup},
    {"ftnsep", Keyword::SkipGroup},
    {"ftnsepc", Keyword::SkipGroup},
    {"green", Keyword::Green},
    {"header", Keyword::SkipGroup},
    {"headerf", Keyword::SkipGroup},
    {"headerl", Keyword::SkipGroup},
    {"headerr", Keyword::SkipGroup},
    {"i", Keyword::Italic},
    {"info", Keyword::SkipGroup},
    {"keywords", Keyword::SkipGroup},
    {"ldblquote", Keyword::Char, '\x93'},
    {"li", Keyword::LeftIndent},
    {"line", Keyword::ParagraphEnd},
    {"listoverridetable", Keyword::SkipGroup},
    {"listtable", Keyword::SkipGroup},
    {"lquote", Keyword::Char, '\x91'},
    {"nonshppict", Keyword::SkipGroup},
    {"object", Keyword::SkipGroup},
    {"operator", Keyword::SkipGroup},
    {"page", Keyword::ParagraphEnd},
    {"par", Keyword::ParagraphEnd},
    {"pard", Keyword::ResetParagraph},
    {"pict", Keyword::SkipGroup},
    {"plain", Keyword::ResetCharacter},
    {"printim", Keyword::SkipGroup},
    {"private", Keyword::SkipGroup},
    {"qc", Keyword::AlignCenter},
    {"qj", Keyword::Justify},
    {"ql", Keyword::AlignLeft},
    {"qmspace", Keyword::Char, ' '},
    {"qr", Keyword::AlignRight},
    {"rdblquote", Keyword::Char, '\x94'},
    {"red", Keyword::Red},
    {"revtbl", Keyword::SkipGroup},
    {"revtim", Keyword::SkipGroup},
    {"row", Keyword::ParagraphEnd},
    {"rquote", Keyword::Char, '\x92'},
    {"rxe", Keyword::SkipGroup},
    {"sa", Keyword::SpaceAfter},
    {"sb", Keyword::SpaceBefore},
    {"sect", Keyword::ParagraphEnd},
    {"shp", Keyword::SkipGroup},
    {"shppict", Keyword::SkipGroup},
    {"stylesheet", Keyword::SkipGroup},
    {"subject", Keyword::SkipGroup},
    {"tab", Keyword::Tab},
    {"tc", Keyword::SkipGroup},
    {"tcn", Keyword::SkipGroup},
    {"template", Keyword::SkipGroup},
    {"title", Keyword::SkipGroup},
    {"txe", Keyword::SkipGroup},
    {"u", Keyword::Unicode},
    {"uc", Keyword::UnicodeSkipCount},
    {"ul", Keyword::Underline},
    {"uld", Keyword::Underline},
    {"uldash", Keyword::Underline},
    {"uldb", Keyword::Underline},
    {"ulnone", Keyword::UnderlineNone},
    {"ulth", Keyword::Underline},
    {"ulw", Keyword::Underline},
    {"ulwave", Keyword::Underline},
    {"userprops", Keyword::SkipGroup},
    {"xe", Keyword::SkipGroup},
    {"xmlnstbl", Keyword::SkipGroup},
});
// A keyword added out of order stops the build here; without this check the binary search could
// miss words that are in the table.
static_assert(std::is_sorted(kKeywords.begin(), kKeywords.end(),
                             [](const KeywordEntry& a, const KeywordEntry& b) { return a.name < b.name; }));

// Returns null for a word that is not in the table, which ControlWord then ignores. The match is
// exact and case-sensitive: "pard" does not match "par", and "PAR" matches nothing.
const KeywordEntry* FindKeyword(std::string_view name) {
    const auto it = std::lower_bound(kKeywords.begin(), kKeywords.end(), name,
                                     [](const KeywordEntry& e, std::string_view n) { return e.name < n; });
    return it != kKeywords.end() && it->name == name ? &*it : nullptr;
}

// Bytes that end a stretch of literal text.
constexpr std::array<bool, 256> kSpecial = [] {
    // Indexed by unsigned char: a plain char may be negative for bytes from 0x80 up, so each
    // lookup casts first.
    std::array<bool, 256> t{};
    for (unsigned char c : {'\\', '{', '}', '\r', '\n', '\0'})
        t[c] = true;
    return t;
}();

// ASCII letters only and independent of the locale, so an accented Windows-1252 byte ends a
// control word instead of becoming part of it.
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Returns -1 for anything that is not a hex digit, which HexByte takes as the end of the escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The formatting state that a group saves on '{' and restores on '}'.
struct GroupState {
    int font = -1;  // \fN; -1 = the document's default font (\deffN)
    int color = -1; // \cfN; -1 = the default colour
    // 0 until \fsN sets a size, and again after \plain; the unit is half a point, so \fs24 means
    // 12 points.
    int halfPoints = 0;
    int unicodeSkip = 1; // \ucN
    bool bold = false;
    bool italic = false;
    bool underline = false;
    Alignment alignment = Alignment::Left;
    ParagraphSpacing spacing;
    Destination destination = Destination::Body;
};

// Deeper groups share the state of the deepest saved one, so that a file of braces cannot
// make the state stack grow without bound. Real documents nest a few dozen groups at most.
constexpr size_t kMaxSavedGroups = 4096;

// Reads one input once: Parse moves the document out at the end. The input is held as a view, so
// its bytes must outlive the parser, while the resulting runs own copies of their text. The parser
// appends to the last paragraph without checking that there is one, so a fresh RtfDocument has to
// start with one paragraph.
class RtfParser {
  public:
    explicit RtfParser(std::string_view input) : in_(input) {}

    // Each pass of the loop consumes at least one byte, which is what makes it end on malformed
    // input. Reading stops early once the outermost group has closed, so bytes after the final '}'
    // are ignored.
    RtfDocument Parse() {
        while (pos_ < in_.size() && !finished_) {
            const char c = in_[pos_];
            if (c == '{') {
                ++pos_;
                OpenGroup();
            } else if (c == '}') {
                ++pos_;
                CloseGroup();
            } else if (c == '\\') {
                ++pos_;
                ControlSequence();
            } else if (kSpecial[static_cast<unsigned char>(c)]) {
                ++pos_; // line breaks in RTF source and NUL bytes carry no text
            } else {
                // Takes the longest stretch without special bytes in one piece, so that ordinary
                // prose costs one append per stretch and not one per character.
                const size_t start = pos_;
                while (pos_ < in_.size() && !kSpecial[static_cast<unsigned char>(in_[pos_])])
                    ++pos_;
                Text(in_.substr(start, pos_ - start));
            }
        }
        return std::move(doc_);
    }

  private:
    void OpenGroup() {
        fallbackToSkip_ = 0;
        if (saved_.size() < kMaxSavedGroups)
            saved_.push_back(state_);
        else
            ++unsavedDepth_;
    }

    void CloseGroup() {
        fallbackToSkip_ = 0;
        // Stores a font name whose entry lacks the closing ';'. This has to come before the state
        // is restored, because the restored destination may no longer be the font table.
        if (state_.destination == Destination::FontTable) CommitFont();
        // Groups beyond kMaxSavedGroups were only counted, so their closing braces are matched
        // first and restore nothing. Without the count, they would pop the states of outer groups
        // and end the document too early.
        if (unsavedDepth_ > 0) {
            --unsavedDepth_;
            return;
        }
        if (saved_.empty()) return; // a stray '}' before the document's group
        state_ = saved_.back();
        saved_.pop_back();
        // The restored format may differ from the last run's. In {a{\b b}c} this is what puts c
        // into a new run that is not bold; if nothing really changed, EmitBody notices and goes on
        // with the old run.
        formatChanged_ = true;
        finished_ = saved_.empty(); // the document's outermost group has ended
    }

    // Called with pos_ just past the backslash. A letter starts a control word; any other
    // character is a control symbol of that single character, except \' which also takes its hex
    // digits.
    void ControlSequence() {
        if (pos_ >= in_.size()) return;
        const char c = in_[pos_];
        if (IsLetter(c)) return ControlWord();
        ++pos_;
        // Comes before the fallback check because HexByte must consume the digits even when the
        // character is skipped; otherwise they would show up as text.
        if (c == '\'') return HexByte();
        // A control symbol counts as one fallback character, whatever it would have shown.
        if (fallbackToSkip_ > 0) {
            --fallbackToSkip_;
            return;
        }
        switch (c) {
        case '\\':
        case '{':
        case '}':
            return Emit(std::string_view(&c, 1));
        case '~':
            return Emit("\xA0");
        case '_':
            return Emit("-"); // non-breaking hyphen
        case '*':
            // Marks the rest of the group as skipped, even when a known destination word follows,
            // since EnterDestination does not leave Skip. The closing brace brings the old
            // destination back.
            state_.destination = Destination::Skip;
            return;
        case '\r':
        case '\n':
            return EndParagraph();
        default:
            return; // \- optional hyphen, \| \: and unknown symbols show nothing
        }
    }

    // Reads up to two hex digits: \'e9 gives 14 * 16 + 9 = 233, which is the byte for e with an
    // acute accent in Windows-1252. The byte is used as it is, with no regard to the font's
    // character set.
    void HexByte() {
        int value = 0, digits = 0;
        while (digits < 2 && pos_ < in_.size()) {
            const int v = HexValue(in_[pos_]);
            if (v < 0) break;
            value = value * 16 + v;
            ++digits;
            ++pos_;
        }
        // The whole escape, digits included, stands for one fallback character.
        if (fallbackToSkip_ > 0) {
            --fallbackToSkip_;
            return;
        }
        if (digits < 2) return; // truncated escape: nothing to show
        EmitChar(static_cast<char>(value));
    }

    // One escaped character. NUL, CR and LF never reach the text: paragraphs end only by \par.
    void EmitChar(char ch) {
        if (ch != '\0' && ch != '\r' && ch != '\n') Emit(std::string_view(&ch, 1));
    }

    // Reads letters, an optional signed number and one optional space, and then acts. Everything
    // is consumed before the word is looked up, so unknown words vanish together with their
    // number.
    void ControlWord() {
        const size_t start = pos_;
        while (pos_ < in_.size() && IsLetter(in_[pos_]))
            ++pos_;
        const std::string_view name = in_.substr(start, pos_ - start);

        std::optional<int> param;
        bool negative = false;
        // A hyphen is a minus sign only when a digit follows: \li-360 has the parameter -360,
        // while in \par-x the hyphen stays in the text.
        if (pos_ + 1 < in_.size() && in_[pos_] == '-' && IsDigit(in_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        if (pos_ < in_.size() && IsDigit(in_[pos_])) {
            int64_t value = 0;
            while (pos_ < in_.size() && IsDigit(in_[pos_])) {
                // Capped at INT_MAX + 1 on every digit, so a long row of digits cannot overflow
                // the 64-bit value. The extra 1 lets a negative number still reach INT_MIN; the
                // clamp below brings a positive one back to INT_MAX.
                value = std::min<int64_t>(value * 10 + (in_[pos_] - '0'), int64_t{INT_MAX} + 1);
                ++pos_;
            }
            param = static_cast<int>(std::clamp<int64_t>(negative ? -value : value, INT_MIN, INT_MAX));
        }
        // Only one space is swallowed; a second one is text. For \bin this also places pos_
        // exactly on the first data byte.
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_; // the delimiting space belongs to the word

        const KeywordEntry* entry = FindKeyword(name);
        if (entry && entry->keyword == Keyword::Binary) {
            // Binary data is never text, whatever state the reader is in.
            pos_ += std::min<size_t>(static_cast<size_t>(std::max(param.value_or(0), 0)), in_.size() - pos_);
            return;
        }
        // A control word counts as one fallback character and is not carried out.
        if (fallbackToSkip_ > 0) {
            --fallbackToSkip_;
            return;
        }
        if (entry) Apply(*entry, param);
    }

    void Apply(const KeywordEntry& entry, std::optional<int> param) {
        // Toggles are on without a parameter and off with 0: \b turns bold on, \b0 turns it off.
        const bool on = param.value_or(1) != 0;
        switch (entry.keyword) {
        case Keyword::ParagraphEnd:
            return EndParagraph();
        case Keyword::Tab:
            return Emit("\t");
        case Keyword::Char:
            return Emit(std::string_view(&entry.ch, 1));
        case Keyword::Bold:
            return SetFormat(state_.bold, on);
        case Keyword::Italic:
            return SetFormat(state_.italic, on);
        case Keyword::Underline:
            return SetFormat(state_.underline, on);
        case Keyword::UnderlineNone:
            return SetFormat(state_.underline, false);
        case Keyword::FontSize:
            return SetFormat(state_.halfPoints, std::max(param.value_or(24), 0));
        case Keyword::Font:
            // Inside the font table \fN starts a new entry rather than choosing a font. The entry
            // before it is stored first, in case it had no ';'.
            if (state_.destination == Destination::FontTable) {
                CommitFont();
                fontNumber_ = param.value_or(0);
                return;
            }
            return SetFormat(state_.font, param.value_or(0));
        case Keyword::DefaultFont:
            // Kept outside GroupState because it holds for the whole document. It is resolved when
            // a run is started, so \deff may come before the font table that defines the number.
            defaultFont_ = param.value_or(0);
            formatChanged_ = true;
            return;
        case Keyword::Color:
            return SetFormat(state_.color, param.value_or(0));
        case Keyword::Red:
            return SetColorComponent(16, param);
        case Keyword::Green:
            return SetColorComponent(8, param);
        case Keyword::Blue:
            return SetColorComponent(0, param);
        case Keyword::ResetParagraph:
            SetFormat(state_.spacing, ParagraphSpacing{});
            return SetFormat(state_.alignment, Alignment::Left);
        case Keyword::SpaceBefore:
            return SetFormat(state_.spacing.before, param.value_or(0));
        case Keyword::SpaceAfter:
            return SetFormat(state_.spacing.after, param.value_or(0));
        case Keyword::FirstIndent:
            return SetFormat(state_.spacing.firstIndent, param.value_or(0));
        case Keyword::LeftIndent:
            return SetFormat(state_.spacing.leftIndent, param.value_or(0));
        case Keyword::AlignLeft:
            return SetFormat(state_.alignment, Alignment::Left);
        case Keyword::AlignCenter:
            return SetFormat(state_.alignment, Alignment::Center);
        case Keyword::AlignRight:
            return SetFormat(state_.alignment, Alignment::Right);
        case Keyword::Justify:
            return SetFormat(state_.alignment, Alignment::Justify);
        case Keyword::ResetCharacter: {
            const GroupState plain;
            state_.font = plain.font;
            state_.color = plain.color;
            state_.halfPoints = plain.halfPoints;
            state_.bold = plain.bold;
            state_.italic = plain.italic;
            state_.underline = plain.underline;
            formatChanged_ = true;
            return;
        }
        case Keyword::Unicode:
            if (param) UnicodeChar(*param);
            return;
        case Keyword::UnicodeSkipCount:
            state_.unicodeSkip = std::max(param.value_or(1), 0);
            return;
        case Keyword::FontTable:
            return EnterDestination(Destination::FontTable);
        case Keyword::ColorTable:
            return EnterDestination(Destination::ColorTable);
        case Keyword::SkipGroup:
            return EnterDestination(Destination::Skip);
        case Keyword::Binary:
            return; // handled before the fallback skip
        }
    }

    // Writes a state field and flags the change for EmitBody. A field that affects runs or
    // paragraphs but is changed without the flag would go unnoticed until the next paragraph or
    // format change.
    template <typename T> void SetFormat(T& field, T value) {
        field = value;
        formatChanged_ = true;
    }

    void EnterDestination(Destination destination) {
        if (state_.destination == Destination::Skip) return; // nothing inside a skipped group counts
        state_.destination = destination;
        if (destination == Destination::FontTable) fontNumber_ = -1;
    }

    // \uN: N is a signed 16-bit value in most writers, so negative values count from 65536.
    // Characters outside the code page (and surrogate pairs, as one character) become kStandIn.
    void UnicodeChar(int value) {
        const int64_t cp = value < 0 ? int64_t{value} + 65536 : value;
        const bool highSurrogate = cp >= 0xD800 && cp <= 0xDBFF;
        const bool lowSurrogate = cp >= 0xDC00 && cp <= 0xDFFF;
        if (!(lowSurrogate && afterHighSurrogate_)) {
            EmitChar(cp < 0 || cp > 0x10FFFF || highSurrogate || lowSurrogate
                         ? kStandIn
                         : CodePointToCp1252(char32_t(cp)));
        }
        // Set after EmitChar, because Emit clears the flag. Skipped fallback characters do not go
        // through Emit, so a '?' between the two halves of a pair does not separate them.
        afterHighSurrogate_ = highSurrogate;
        fallbackToSkip_ = state_.unicodeSkip;
    }

    void Text(std::string_view text) {
        if (fallbackToSkip_ > 0) {
            const size_t skipped = std::min<size_t>(static_cast<size_t>(fallbackToSkip_), text.size());
            fallbackToSkip_ -= static_cast<int>(skipped);
            text.remove_prefix(skipped);
            if (text.empty()) return;
        }
        Emit(text);
    }

    // Every piece of text passes through here, whether literal, escaped or from a keyword, so the
    // destination alone decides if it reaches the book.
    void Emit(std::string_view text) {
        afterHighSurrogate_ = false;
        switch (state_.destination) {
        case Destination::Body:
            return EmitBody(text);
        case Destination::FontTable:
            return FontTableText(text);
        case Destination::ColorTable:
            return ColorTableText(text);
        case Destination::Skip:
            return;
        }
    }

    // Starts a run only when text arrives, so format changes with no text between them leave no
    // empty runs. The formats are compared as well: in "a\b\b0 b" the flag is set but the format
    // is the same, and both letters share a run.
    void EmitBody(std::string_view text) {
        RtfParagraph& paragraph = doc_.paragraphs.back();
        if (formatChanged_ || paragraph.runs.empty()) {
            paragraph.alignment = state_.alignment;
            paragraph.spacing = state_.spacing;
            CharFormat format = CurrentFormat();
            if (paragraph.runs.empty() || !(paragraph.runs.back().format == format))
                paragraph.runs.push_back(TextRun{{}, std::move(format)});
            formatChanged_ = false;
        }
        paragraph.runs.back().text.append(text);
    }

    // The alignment and spacing in force at the paragraph's end replace those noted with its text,
    // and they also reach paragraphs without text. A paragraph end in a table or a skipped group
    // is ignored.
    void EndParagraph() {
        if (state_.destination != Destination::Body) return;
        doc_.paragraphs.back().alignment = state_.alignment;
        doc_.paragraphs.back().spacing = state_.spacing;
        doc_.paragraphs.emplace_back();
    }

    // An unknown font number leaves fontName as CharFormat sets it, and a colour that is out of
    // range or an empty table entry leaves hasColor unset.
    CharFormat CurrentFormat() const {
        CharFormat format;
        const auto font = fonts_.find(state_.font >= 0 ? state_.font : defaultFont_);
        if (font != fonts_.end()) format.fontName = font->second;
        format.halfPoints = state_.halfPoints;
        format.bold = state_.bold;
        format.italic = state_.italic;
        format.underline = state_.underline;
        if (state_.color >= 0 && static_cast<size_t>(state_.color) < colors_.size() &&
            colors_[state_.color]) {
            format.color = *colors_[state_.color];
            format.hasColor = true;
        }
        return format;
    }

    // Font table entries: "\fN ... name;", either in groups of their own or in a row.
    void FontTableText(std::string_view text) {
        for (char c : text) {
            if (c == ';')
                CommitFont();
            else if (fontNumber_ >= 0)
                fontName_.push_back(c);
        }
    }

    // Stores the name collected so far without its surrounding spaces, then clears the entry.
    // Calling it with nothing pending is harmless, so callers do not check; a number defined twice
    // keeps the later name.
    void CommitFont() {
        const size_t first = fontName_.find_first_not_of(' ');
        if (fontNumber_ >= 0 && first != std::string::npos) {
            fonts_[fontNumber_] = fontName_.substr(first, fontName_.find_last_not_of(' ') - first + 1);
            formatChanged_ = true;
        }
        fontNumber_ = -1;
        fontName_.clear();
    }

    // Colour table entries: "\redR\greenG\blueB;"; an entry without components is the default colour.
    void SetColorComponent(int shift, std::optional<int> param) {
        if (state_.destination != Destination::ColorTable) return;
        const auto component = static_cast<uint32_t>(std::clamp(param.value_or(0), 0, 255));
        // Replaces one byte of 0xRRGGBB and keeps the others: \red255\green128\blue0 builds
        // 0xFF0000, then 0xFF8000, and stays there. A component that is left out counts as 0.
        pendingColor_ = (pendingColor_.value_or(0) & ~(0xFFu << shift)) | (component << shift);
    }

    // Each ';' closes an entry, and its position is the number \cfN uses. For
    // ";\red255\green0\blue0;" entry 0 is empty and entry 1 is 0xFF0000, so \cf1 is red and \cf0
    // the default colour.
    void ColorTableText(std::string_view text) {
        for (char c : text) {
            if (c != ';') continue;
            colors_.push_back(pendingColor_);
            pendingColor_.reset();
            formatChanged_ = true;
        }
    }

    std::string_view in_;
    size_t pos_ = 0;
    bool finished_ = false;
    RtfDocument doc_;

    GroupState state_;
    // The states of the enclosing groups, innermost last; when it becomes empty again, the
    // document has ended.
    std::vector<GroupState> saved_;
    size_t unsavedDepth_ = 0;
    // Starts true and is cleared by EmitBody alone, so changes made inside tables or skipped
    // groups are still seen by the next body text.
    bool formatChanged_ = true;

    int fallbackToSkip_ = 0; // fallback characters of the last \uN still to skip
    bool afterHighSurrogate_ = false;

    int defaultFont_ = -1;
    std::map<int, std::string> fonts_;
    int fontNumber_ = -1;
    std::string fontName_;
    std::vector<std::optional<uint32_t>> colors_;
    std::optional<uint32_t> pendingColor_;
};

// A file that starts with a byte order mark, as Windows editors save text, holds Unicode: UTF-8
// or UTF-16 in either byte order. Such bytes become the Windows-1252 text they hold (the stand-in for what
// the code page lacks); any other bytes are left as they are.
void DecodeUnicodeText(std::string& bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        // The mark has to go as well as the encoding, because LooksLikeRtf compares the very first
        // bytes.
        bytes = Utf8ToCp1252(std::string_view(bytes).substr(3));
        return;
    }
    const bool little = bytes.starts_with("\xFF\xFE");
    if (!little && !bytes.starts_with("\xFE\xFF")) return;
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Starts behind the two-byte mark and reads whole units; an odd byte at the end is dropped.
    // The bytes 41 00 give 0x0041 in little-endian order.
    for (size_t at = 2; at + 1 < bytes.size(); at += 2) {
        const auto first = static_cast<unsigned char>(bytes[at]), second = static_cast<unsigned char>(bytes[at + 1]);
        units.push_back(static_cast<char16_t>(little ? first | second << 8 : first << 8 | second));
    }
    bytes = Utf16ToCp1252(units);
}

} // namespace

// Must equal the size of PlainText. A line break is counted between paragraphs and not after the
// last: three paragraphs holding 5 characters in all make 2 * 2 + 5 = 9. It needs at least one
// paragraph, or the unsigned subtraction wraps.
size_t RtfDocument::TextLength() const {
    size_t size = 2 * (paragraphs.size() - 1);
    for (const RtfParagraph& paragraph : paragraphs)
        for (const TextRun& run : paragraph.runs)
            size += run.text.size();
    return size;
}

std::string RtfDocument::PlainText() const {
    std::string text;
    text.reserve(TextLength());
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) text += "\r\n";
        for (const TextRun& run : paragraphs[i].runs)
            text += run.text;
    }
    return text;
}

// The signature must be at the very start; a file with even one space before it is treated as
// plain text. LoadDocument and CountParagraphEnds both ask here, so they agree on the kind of
// file.
bool LooksLikeRtf(std::string_view bytes) {
    return bytes.starts_with("{\\rtf");
}

RtfDocument ParseRtf(std::string_view bytes) {
    return RtfParser(bytes).Parse();
}

// CR LF, a lone CR and a lone LF each end a paragraph. "a\r\nb\n" gives three paragraphs, "a", "b"
// and an empty one, since a final line break opens another. Empty paragraphs have no runs.
RtfDocument ParsePlainText(std::string_view bytes) {
    RtfDocument doc;
    size_t pos = 0;
    while (true) {
        // find_first_of returns npos when no break is left; the minimum turns that into the end of
        // the text, which ends the loop below.
        const size_t end = std::min(bytes.find_first_of("\r\n", pos), bytes.size());
        if (end > pos)
            doc.paragraphs.back().runs.push_back(TextRun{std::string(bytes.substr(pos, end - pos)), {}});
        if (end == bytes.size()) break;
        pos = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        doc.paragraphs.emplace_back();
    }
    return doc;
}

// Counts without building a document, so that an oversized file can be refused before it is
// parsed. For RTF it follows neither groups nor destinations, so a \par inside a skipped group
// counts too.
size_t CountParagraphEnds(std::string_view bytes) {
    size_t ends = 0;
    if (!LooksLikeRtf(bytes)) {
        // The CR of a CR LF pair is passed over and its LF counted, so "a\r\nb\n" has two ends,
        // matching the three paragraphs of ParsePlainText.
        for (size_t at = 0; at < bytes.size(); ++at)
            ends += bytes[at] == '\n' || (bytes[at] == '\r' && (at + 1 == bytes.size() || bytes[at + 1] != '\n'));
        return ends;
    }
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    for (size_t at = bytes.find('\\'); at != std::string_view::npos; at = bytes.find('\\', at)) {
        size_t end = ++at;
        while (end < bytes.size() && letter(bytes[end]))
            ++end;
        if (end == at) { // a control symbol: \\, \{, a line break
            ends += at < bytes.size() && (bytes[at] == '\r' || bytes[at] == '\n');
            // Steps over the symbol itself. In \\par the second backslash is thereby not taken for
            // the start of a \par, and the letters stay plain text.
            at = end + 1;
            continue;
        }
        // The whole word is compared, so \pard does not count as \par. The list has to match the
        // words that kKeywords maps to ParagraphEnd.
        const std::string_view word = bytes.substr(at, end - at);
        ends += word == "par" || word == "line" || word == "page" || word == "sect" || word == "row";
        at = end;
    }
    return ends;
}

// Opens path but names nameForMessage in its errors, all of which are thrown as
// std::runtime_error.
std::string ReadFileBytes(const std::string& path, const std::string& nameForMessage) {
    ReadFailure failure;
    std::optional<std::string> bytes = ReadWholeFile(path, &failure, BookSizeLimit);
    if (!bytes) throw std::runtime_error("Cannot open file " + nameForMessage + ": " + failure.cause);
    // Must come before the NUL count: UTF-16 text in Latin letters has a NUL in every other byte
    // and would be refused as binary.
    DecodeUnicodeText(*bytes);
    // A stray NUL or two is let through (the parsers skip it); a share like that of binary data
    // (one byte in 256 of random bytes) is not. memchr keeps the look at a text without NULs
    // to a few microseconds.
    const size_t allowed = std::max<size_t>(8, bytes->size() / 1000);
    // Stops at the first NUL over the allowance, so a binary file is not scanned to its end. Of
    // 8000 random bytes about 31 are NUL while 8 are allowed.
    size_t nuls = 0;
    for (const char* at = bytes->data(); nuls <= allowed; ++at, ++nuls) {
        at = static_cast<const char*>(std::memchr(at, '\0', bytes->size() - (at - bytes->data())));
        if (!at) break;
    }
    if (nuls > allowed)
        throw std::runtime_error(nameForMessage + " is neither RTF nor text: more than " + std::to_string(allowed) +
                                 " of its " + std::to_string(bytes->size()) + " bytes are NUL");
    // The 1 added is the paragraph after the last break, which exists even when it is empty.
    if (const size_t paragraphs = CountParagraphEnds(*bytes) + 1; paragraphs > BookParagraphLimit)
        throw std::runtime_error("Cannot open file " + nameForMessage + ": it holds " + std::to_string(paragraphs) +
                                 " paragraphs, more than the limit of " + std::to_string(BookParagraphLimit));
    return std::move(*bytes);
}

// Expects bytes that ReadFileBytes has already decoded; a byte order mark still in front would
// hide the RTF signature and show the markup as text.
RtfDocument LoadDocument(std::string_view bytes) {
    return LooksLikeRtf(bytes) ? ParseRtf(bytes) : ParsePlainText(bytes);
}

} // namespace pathwend
