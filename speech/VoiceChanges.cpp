/*
 * Walks the markup from left to right, stepping over each tag whole and keeping a stack of the
 * elements open at the current place. Where the voice changes, endPiece cuts: it starts the
 * elements open at the piece's beginning again and ends those open at the cut. The list of changes
 * is read forward only, so it has to be ascending.
 */
#include "speech/VoiceChanges.h"

namespace pathwend {

namespace {

char16_t Lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// The name of a tag that starts at '<' (after a '/' for an end tag), as written.
std::u16string TagName(std::u16string_view tag) {
    size_t at = 1;
    if (at < tag.size() && tag[at] == u'/') ++at;
    std::u16string name;
    for (; at < tag.size() && tag[at] != u'>' && tag[at] != u'/' && tag[at] != u' ' && tag[at] != u'\t'; ++at)
        name += tag[at];
    return name;
}

// ASCII case is ignored, so an end tag P closes a start tag p.
bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

struct OpenElement {
    std::u16string startTag;
    std::u16string name; // as its start tag writes it
};

std::u16string Reopened(const std::vector<OpenElement>& open) {
    std::u16string tags;
    for (const OpenElement& element : open)
        tags += element.startTag;
    return tags;
}

// Innermost element first, so that the added end tags nest.
std::u16string Ended(const std::vector<OpenElement>& open) {
    std::u16string tags;
    for (auto element = open.rbegin(); element != open.rend(); ++element)
        tags += u"</" + element->name + u">";
    return tags;
}

} // namespace

std::vector<VoicePiece> SplitAtVoiceChanges(std::u16string_view sapiXml, const VoiceParams& voice) {
    std::vector<VoicePiece> pieces;
    std::vector<OpenElement> open;    // at place `at` below
    std::vector<OpenElement> atStart; // at the start of the piece being made
    size_t pieceStart = 0;
    std::string pieceVoice = voice.voice;
    size_t change = 0;
    const auto endPiece = [&](size_t at, std::string nextVoice) {
        if (at > pieceStart) {
            VoicePiece piece;
            // If a text opens with a start tag of 3 units and is cut at 6, the second piece has
            // prefix 3 and from 6, so its InWhole(3) is 6.
            piece.prefix = Reopened(atStart).size();
            piece.sapiXml = Reopened(atStart);
            piece.sapiXml.append(sapiXml.substr(pieceStart, at - pieceStart));
            piece.sapiXml += Ended(open);
            piece.from = pieceStart;
            piece.to = at;
            piece.voice = pieceVoice;
            pieces.push_back(std::move(piece));
            pieceStart = at;
            atStart = open;
        }
        // Set even when no piece was cut: a change at 0 replaces voice.voice.
        pieceVoice = std::move(nextVoice);
    };
    size_t at = 0;
    while (at < sapiXml.size()) {
        // Tags are skipped whole, so with a tag at 0 to 6 a change at 3 takes effect at 7.
        while (change < voice.changes.size() && voice.changes[change].at <= at) {
            if (voice.changes[change].voice != pieceVoice) endPiece(at, voice.changes[change].voice);
            ++change;
        }
        if (sapiXml[at] != u'<') {
            ++at;
            continue;
        }
        const size_t close = sapiXml.find(u'>', at);
        if (close == std::u16string_view::npos) break; // a stray '<': text to the end
        const std::u16string_view tag = sapiXml.substr(at, close + 1 - at);
        if (tag.size() > 1 && tag[1] == u'/') {
            const std::u16string name = TagName(tag);
            // The innermost match goes, along with whatever was left open inside it; an end tag
            // without a match changes nothing.
            for (size_t i = open.size(); i-- > 0;)
                if (SameName(open[i].name, name)) {
                    open.resize(i);
                    break;
                }
        } else if (tag.size() > 2 && tag[tag.size() - 2] != u'/' && tag[1] != u'?' && tag[1] != u'!') {
            open.push_back({std::u16string(tag), TagName(tag)});
        }
        at = close + 1;
    }
    // Changes past the last tag or at the very end.
    while (change < voice.changes.size() && voice.changes[change].at < sapiXml.size()) {
        if (voice.changes[change].voice != pieceVoice)
            endPiece(voice.changes[change].at, voice.changes[change].voice);
        ++change;
    }
    // The last piece holds the text's own end tags, so none may be added.
    open.clear();
    endPiece(sapiXml.size(), {});
    // Only an empty text gets here without a piece.
    if (pieces.empty()) pieces.push_back({std::u16string(sapiXml), 0, sapiXml.size(), 0, voice.voice});
    return pieces;
}

} // namespace pathwend
