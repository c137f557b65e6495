// Every text of the shipped book as Festival is handed it: no word joins two of the book's words.
#include <gtest/gtest.h>

#include "speech/SapiMarkup.h"
#include "speech/festival/Stretches.h"
#include "tests/speech/BookWords.h"

namespace pathwend {
namespace {

using testing_speech::EngineWord;

// Festival parts its tokens at blanks (and at punctuation, which parts no more than blanks do).
std::vector<EngineWord> FestivalWords(std::u16string_view sapi) {
    std::vector<EngineWord> words;
    for (const Stretch& stretch : CutIntoStretches(SapiXmlToPieces(sapi), {}, 16000))
        for (size_t at = 0; at < stretch.text.size();) {
            const size_t start = stretch.text.find_first_not_of(' ', at);
            if (start == std::string::npos) break;
            size_t end = stretch.text.find(' ', start);
            if (end == std::string::npos) end = stretch.text.size();
            words.push_back({stretch.sources[start], stretch.sources[end - 1] + 1});
            at = end;
        }
    return words;
}

TEST(BookWordsToFestival, NoWordFestivalIsHandedJoinsTwoOfTheBooksWords) {
    std::vector<std::string> joined = testing_speech::JoinedWords(FestivalWords);
    for (std::string& word : joined) // Festival's words keep their punctuation
        std::erase(word, '"');
    EXPECT_EQ(joined, testing_speech::JoinedByTheRules);
}

} // namespace
} // namespace pathwend
