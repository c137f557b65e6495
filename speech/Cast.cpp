#include "speech/Cast.h"

#include <algorithm>

namespace pathwend {

std::map<std::string, std::string> AssignCast(const std::vector<CastMember>& members,
                                              const std::vector<CastableVoice>& voices,
                                              const std::string& narrator, const std::string& dialogue,
                                              const std::map<std::string, std::string>& chosen) {
    std::map<std::string, std::string> cast;
    std::map<std::string, int> uses;
    for (const auto& [name, voice] : chosen)
        ++uses[voice];
    const auto fits = [](const CastableVoice& voice, const CastMember& member) {
        return member.sex.empty() || voice.sex == member.sex;
    };
    for (const CastMember& member : members) {
        if (const auto own = chosen.find(member.name); own != chosen.end()) {
            cast[member.name] = own->second;
            continue;
        }
        const CastableVoice* best = nullptr;
        // Unused ones first, the dialogue voice last of them; then the least used of that sex.
        for (const CastableVoice& voice : voices) {
            if (voice.name == narrator || !fits(voice, member)) continue;
            const auto rank = [&](const CastableVoice& v) {
                return std::pair{uses[v.name], v.name == dialogue ? 1 : 0};
            };
            if (!best || rank(voice) < rank(*best)) best = &voice;
        }
        // Where voices of that sex are all in use, one with no sex told is no better a choice.
        const std::string voice =
            best && (uses[best->name] == 0 || !member.sex.empty()) ? best->name : dialogue;
        cast[member.name] = voice;
        ++uses[voice];
    }
    return cast;
}

} // namespace pathwend
