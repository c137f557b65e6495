#pragma once
// A voice for each character who speaks: the cast of a book read aloud.
#include <map>
#include <string>
#include <vector>

namespace pathwend {

// A character to cast: their name, how many lines they have, and their sex as the book tells it
// ("female", "male"; empty when it does not say).
struct CastMember {
    std::string name;
    int lines = 0;
    std::string sex;
};

// A voice that can be cast, with its sex ("female", "male"; empty when not known).
struct CastableVoice {
    std::string name;
    std::string sex;
};

// Gives each member a voice, in the order given (the most lines first): an unused voice of their
// sex (of any sex when the book does not tell theirs), never the narrator's, the dialogue voice
// only when no other is left; once every voice of that sex is taken, the one of that sex used
// least. A member for whom no voice of their sex can speak keeps the dialogue voice. chosen names
// the listener's own choices, which come first and are kept as they are.
std::map<std::string, std::string> AssignCast(const std::vector<CastMember>& members,
                                              const std::vector<CastableVoice>& voices,
                                              const std::string& narrator, const std::string& dialogue,
                                              const std::map<std::string, std::string>& chosen = {});

} // namespace pathwend
