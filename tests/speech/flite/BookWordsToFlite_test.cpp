// Every text of the shipped book as Flite is handed it: no word joins two of the book's words.
#include <gtest/gtest.h>

#include "speech/SapiMarkup.h"
#include "speech/flite/FliteText.h"
#include "tests/speech/BookWords.h"

namespace pathwend {
namespace {

using testing_speech::EngineWord;

std::vector<EngineWord> FliteWords(std::u16string_view sapi) {
    std::vector<EngineWord> words;
    for (const FliteUtterance& utterance : CutForFlite(sapi, SapiXmlToPieces(sapi)))
        for (const FliteToken& token : utterance.tokens)
            words.push_back({token.begin, token.end});
    return words;
}

TEST(BookWordsToFlite, NoWordFliteIsHandedJoinsTwoOfTheBooksWords) {
    EXPECT_EQ(testing_speech::JoinedWords(FliteWords), testing_speech::JoinedByTheRules);
}

} // namespace
} // namespace pathwend
