// The cast over the shipped book: the words heard in the right kind of voice (narration or
// quotation, by the book's own quotation marks), the quotations attributed to a speaker, and the
// distinct voices heard with the installed voices.
// Usage: cast_bench [BOOK]
#include <cctype>
#include <cstdio>
#include <set>
#include <string>

#include "export/chapters/BookChapters.h"
#include "export/common/BookInfo.h"
#include "export/writers/Transcript.h"
#include "platform/Codepage1252.h"
#include "reading/Quotations.h"
#include "reading/Speakers.h"
#include "speech/VoiceChanges.h"
#include "speech/Voices.h"

using namespace pathwend;

// Scores the casting in two passes over one loaded text. The first walks the chapters word by word
// and compares the kind of voice the markup gives each word with the quotation marks found in the
// text. The second attributes the quotations once and uses that list both for the speaker tallies
// and for the cast, whose names then look up the voices chosen by CastVoices.
int main(int argc, char** argv) {
    const std::string book =
        argc > 1 ? argv[1] : std::string(PATHWEND_SOURCE_DIR) + "/resources/Pathwend.rtf";
    const std::string text = LoadViewText(book);

    // Words: the kind of voice each word's piece of markup is handed to, against the book's marks.
    size_t words = 0, quoted = 0, right = 0;
    for (const BookChapter& chapter : ReadBookChapters(book))
        for (size_t i = 0; i < chapter.texts.size(); ++i) {
            // The callback answers with the marker "d" or "n" where a voice name would go, so a
            // piece's voice directly tells its kind.
            const VoiceParams voice =
                WithVoiceChanges(VoiceParams{}, chapter.stretches[i], [](const VoiceStretch& stretch) {
                    return std::string(stretch.dialogue ? "d" : "n");
                });
            const std::vector<VoicePiece> pieces =
                SplitAtVoiceChanges(Cp1252ToUtf16(chapter.texts[i]), voice);
            for (const WordPlace& place : chapter.places[i]) {
                // place.book counts from the start of this text's span, so adding the span's begin
                // gives an index into the whole text.
                size_t at = static_cast<size_t>(chapter.spans[i].begin) + place.book;
                // Steps over an opening mark or other punctuation, so the test below falls on the
                // word itself. The cast matters: isalnum is undefined for the negative values a
                // plain char can hold.
                while (at < text.size() && !std::isalnum(static_cast<unsigned char>(text[at])))
                    ++at;
                const bool inside = InsideQuotationAt(text, at);
                std::string heard = "n";
                // Pieces are half-open, so a word starting exactly at a boundary belongs to the
                // later piece; a word in no piece stays "n".
                for (const VoicePiece& piece : pieces)
                    if (place.spoken >= piece.from && place.spoken < piece.to) heard = piece.voice;
                ++words;
                quoted += inside;
                // The comparison adds 0 or 1: a quoted word heard as "n" raises quoted but not
                // right.
                right += heard == (inside ? "d" : "n");
            }
        }
    std::printf("words in the right kind of voice: %zu of %zu (%.2f %%); %zu of them quoted\n", right, words,
                100.0 * double(right) / double(words), quoted);

    const std::vector<Quotation> quotations = AttributeQuotations(text);
    size_t named = 0, unknown = 0, signs = 0;
    for (const Quotation& q : quotations) {
        // Tested first, so a quotation marked as text counts as such even if it has a speaker;
        // each quotation lands in exactly one tally.
        if (q.text)
            ++signs;
        else if (q.speaker.empty())
            ++unknown;
        else
            ++named;
    }
    const double all = double(quotations.size());
    std::printf("quotations: %zu; with a speaker %.1f %%, unknown %.1f %%, text %.1f %%\n", quotations.size(),
                100.0 * double(named) / all, 100.0 * double(unknown) / all, 100.0 * double(signs) / all);
    const std::vector<Character> cast = BookCast(text, quotations);
    std::printf("characters who speak: %zu\n", cast.size());

    const std::string narrator = NaturalNarrator();
    const std::string dialogue = NaturalDialogue(narrator);
    std::string problem;
    const std::map<std::string, std::string> voices = book::CastVoices(text, narrator, dialogue, {}, problem);
    // A set, so shared voices count once: narrator A, dialogue B and characters on B, C and C make
    // three.
    std::set<std::string> heard{narrator, dialogue};
    for (const auto& [character, voice] : voices)
        heard.insert(voice);
    std::printf("distinct voices heard: %zu (narrator %s, dialogue %s, %zu castable voices installed)\n",
                heard.size(), narrator.c_str(), dialogue.c_str(), CastableVoices().size());
    for (const Character& character : cast)
        std::printf("  %-16s %3d lines  %-6s %s\n", character.name.c_str(), character.lines,
                    SexName(character.sex).c_str(),
                    voices.count(character.name) ? voices.at(character.name).c_str() : "");
    return problem.empty() ? 0 : 1;
}
