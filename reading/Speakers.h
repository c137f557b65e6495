#pragma once
// Who speaks each quotation of the book, by rules a reader follows: a speech verb with a name or a
// pronoun beside the quotation ("said Jory", "Tarr said", "she asked"), a name that heads the
// narration around it ("Noxie shrugged."), one speaker to a paragraph, two speakers taking turns
// in a run of lines nobody introduces, a name addressed inside the quotation ("Jory, come here")
// naming the listener rather than the speaker, and a pronoun standing for the last speaker named
// of that sex. Where the rules do not say, the speaker is not known. A short quotation inside a
// sentence of narration with no speech verb beside it is nobody's speech: a sign, a letter, a
// quoted word. Pure functions of the view's text (Windows-1252).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pathwend {

enum class Sex { Unknown, Male, Female };

// One quotation of the view's text: from its opening quote to its closing one (or the end of its
// line), and who speaks it.
struct Quotation {
    int32_t at = 0;  // the opening quote
    int32_t end = 0; // after the closing quote, or the end of the line (before CR LF)
    // The character as the cast names them ("Aunt Pet", "the Colonel"); empty: not known, or no
    // one's speech (see text).
    std::string speaker;
    bool text = false; // a sign, a letter, a quoted word: nobody's speech
    friend bool operator==(const Quotation&, const Quotation&) = default;
};

// Every quotation of text, in order, with its speaker.
std::vector<Quotation> AttributeQuotations(std::string_view text);

// What the speaker column of a listing says: the name, "unknown" or "text".
std::string SpeakerLabel(const Quotation& quotation);

// A character who speaks in the book, with how many quotations are theirs and their sex as the
// text tells it (titles such as "Aunt" or "Mr.", and the pronouns that follow the name).
struct Character {
    std::string name;
    int lines = 0;
    Sex sex = Sex::Unknown;
};

// The speakers of quotations, most lines first (ties by first appearance).
std::vector<Character> BookCast(std::string_view text, const std::vector<Quotation>& quotations);

// "female", "male", or empty for Sex::Unknown.
std::string SexName(Sex sex);

// The quotation that view position at falls inside or starts at; nullptr for none.
const Quotation* QuotationAt(const std::vector<Quotation>& quotations, int32_t at);

} // namespace pathwend
