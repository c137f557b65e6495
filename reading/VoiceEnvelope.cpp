#include "reading/PathwendUtils.h"
#include "resources/PathwendConst.h"

#include <algorithm>

namespace pathwend {

namespace {

std::string Join(std::string_view open, std::string_view sentence, std::string_view close) {
    std::string joined;
    joined.reserve(open.size() + sentence.size() + close.size());
    joined.append(open).append(sentence).append(close);
    return joined;
}

} // namespace

bool ClosesQuotation(std::string_view text) {
    // Trim before the tags go, so blanks between a closing quote and a trailing tag stay at the end.
    const std::string bare = StripTags(TrimText(text));
    const size_t first = bare.find('"');
    if (first == std::string::npos) return false;
    if (first + 1 == bare.size()) return true;
    return bare.find('"', first + 1) != std::string::npos;
}

std::string StripTags(std::string_view text) {
    // One pass from the left removes the same spans as repeatedly deleting the first "<"
    // through the first ">", and also ends on stray brackets: a ">" with no "<" before it and
    // a "<" with no ">" after it are dropped on their own, the text around them kept.
    std::string kept;
    kept.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const size_t bracket = text.find_first_of("<>", at);
        if (bracket == std::string_view::npos) {
            kept.append(text.substr(at));
            break;
        }
        kept.append(text.substr(at, bracket - at));
        const size_t close = text[bracket] == '<' ? text.find('>', bracket + 1) : std::string_view::npos;
        at = close == std::string_view::npos ? bracket + 1 : close + 1;
    }
    return kept;
}

std::string VoiceOpenTag(int32_t /*voiceIndex*/) {
    return std::string(VoiceOpenMarkup);
}

std::string WrapDialogue(std::string_view sentence, int32_t lastVoice) {
    const bool prosody = lastVoice > 0 && sentence.find("<PITCH") != std::string_view::npos;
    return Join(VoiceOpenTag(lastVoice), sentence, prosody ? ProsodyCloseMarkup : VoiceCloseMarkup);
}

std::string WrapNarration(std::string_view sentence) {
    return Join(VoiceOpenTag(0), sentence, VoiceCloseMarkup);
}

std::string StripLineBreaks(std::string_view text) {
    std::string kept(text);
    std::erase_if(kept, [](char c) { return c == '\r' || c == '\n'; });
    return kept;
}

} // namespace pathwend
