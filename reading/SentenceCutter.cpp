#include "reading/PathwendUtils.h"

#include <algorithm>

namespace pathwend {

namespace {

// Means "no terminator found yet"; larger than any paragraph.
constexpr size_t NoCut = 123456789;

class Cut {
  public:
    explicit Cut(std::string_view paragraph) : text_(paragraph) {}

    // 1-based position of the first occurrence of literal, 0 when absent.
    size_t PositionOf(std::string_view literal) const {
        const size_t found = text_.find(literal);
        return found == std::string_view::npos ? 0 : found + 1;
    }
    // Whether literal occurs before the best terminator so far.
    bool Precedes(std::string_view literal) const {
        const size_t pos = PositionOf(literal);
        return pos != 0 && pos < best_;
    }
    // The literal wins when it occurs strictly earlier than the best so far.
    void TakeIfEarlier(std::string_view literal, size_t extra) {
        if (!Precedes(literal)) return;
        best_ = PositionOf(literal);
        extra_ = extra;
    }
    // The literal competes on position; its mere presence sets the extra length.
    void TakeIfPresent(std::string_view literal, bool setsExtra) {
        const size_t pos = PositionOf(literal);
        if (pos == 0) return;
        best_ = std::min(best_, pos);
        if (setsExtra) extra_ = 1;
    }
    bool Found() const { return best_ != NoCut; }
    // The first best + extra characters (all of them when the text is shorter).
    std::string_view Sentence() const { return text_.substr(0, std::min(text_.size(), best_ + extra_)); }

  private:
    std::string_view text_;
    size_t best_ = NoCut;
    size_t extra_ = 1;
};

} // namespace

std::string ExtractFirstSentence(std::string_view paragraph) {
    // The order matters: a later literal must be strictly earlier to win a tie, and ":" and
    // "')" set the extra length whenever they occur.
    Cut cut(paragraph);
    cut.TakeIfPresent(",\"", false);
    cut.TakeIfPresent(", \"", false);
    cut.TakeIfEarlier(".\"", 1);
    cut.TakeIfEarlier(".", 0);
    if (cut.Precedes("?\x85") || cut.Precedes("\"?")) return std::string(paragraph);
    cut.TakeIfEarlier("?!\"", 3);
    cut.TakeIfEarlier("?\"", 1);
    cut.TakeIfEarlier("?", 0);
    cut.TakeIfEarlier("!", 1);
    cut.TakeIfPresent(":", true);
    cut.TakeIfPresent("')", true);
    cut.TakeIfEarlier("--\"", 2);
    cut.TakeIfEarlier("\x85\"", 1);
    if (!cut.Found()) return std::string(paragraph);
    return TrimText(cut.Sentence());
}

SentenceCut TakeFirstSentence(std::string& rest, size_t& restOffset) {
    SentenceCut cut{TrimText(ExtractFirstSentence(rest)), restOffset};
    size_t leading = 0;
    while (leading < rest.size() && static_cast<unsigned char>(rest[leading]) <= 0x20)
        ++leading;
    cut.offset += leading;
    rest = TrimText(rest);
    const size_t taken = std::min(rest.size(), cut.sentence.size() + 1);
    rest.erase(0, taken);
    restOffset += leading + taken;
    return cut;
}

} // namespace pathwend
