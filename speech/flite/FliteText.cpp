#include "speech/flite/FliteText.h"

#include <algorithm>

#include "speech/TextShaping.h"

namespace pathwend {
namespace {

// What Flite's English voices take off the front and the end of a token.
constexpr std::string_view Prepunctuation = "\"'`({[";
constexpr std::string_view Postpunctuation = "\"'`.,:;!?(){}[]";
constexpr std::string_view Blanks = " \t\n\r";
constexpr size_t MaxUtteranceTokens = 500; // Flite's own bound
constexpr size_t ClauseTokens = 4;         // at least this many on either side of a clause cut
constexpr size_t LongRestTokens = 32;      // the rest of a cut sentence is cut again when longer,
constexpr size_t RestClauseTokens = 12;    // after a clause of at least this many

// The text of a run of pieces as Flite reads it, with the SAPI code unit and the piece of each
// byte.
struct Run {
    std::string text;
    std::vector<uint32_t> source;
    std::vector<size_t> piece;

    void Add(const SpeechPiece& p, size_t index) {
        for (size_t i = 0; i < p.text.size();) {
            const uint32_t source = p.sources[i];
            for (char a : PlainAscii(NextCodePoint(p.text, i)))
                Push(a, source, index);
        }
    }
    void Push(char c, uint32_t from, size_t index) {
        text.push_back(c);
        source.push_back(from);
        piece.push_back(index);
    }
};

// The end of the SAPI text of the character of a name that starts at code unit at: past an
// entity. (A name never ends in a character of two code units: past Latin-1, characters become
// punctuation or blanks.)
uint32_t EndOfCharacter(std::u16string_view sapi, uint32_t at) {
    if (at < sapi.size() && sapi[at] == u'&') {
        const size_t semicolon = sapi.find(u';', at);
        if (semicolon != std::u16string_view::npos && semicolon - at <= 10)
            return static_cast<uint32_t>(semicolon + 1);
    }
    return at + 1;
}

bool Has(std::string_view text, std::string_view any) {
    return text.find_first_of(any) != std::string_view::npos;
}

bool Capital(char c) {
    return c >= 'A' && c <= 'Z';
}

// Whether Flite's reader ends an utterance between the two tokens.
bool BreaksBetween(const FliteToken& before, const FliteToken& after) {
    if (std::count(after.whitespace.begin(), after.whitespace.end(), '\n') >= 2) return true;
    if (Has(before.punctuation, ":?!")) return true;
    if (!Has(before.punctuation, ".") || after.name.empty() || !Capital(after.name[0])) return false;
    const std::string& last = before.name;
    const bool abbreviation =
        !last.empty() && (Capital(last.back()) || (last.size() < 4 && Capital(last[0])));
    return after.whitespace.size() > 1 || !abbreviation;
}

std::vector<FliteToken> Tokens(std::u16string_view sapi, const std::vector<SpeechPiece>& pieces,
                               const Run& run) {
    std::vector<FliteToken> tokens;
    std::string pending; // punctuation standing alone before the first token
    size_t at = 0;
    while (at < run.text.size()) {
        const size_t start = run.text.find_first_not_of(Blanks, at);
        if (start == std::string::npos) break;
        size_t end = run.text.find_first_of(Blanks, start);
        if (end == std::string::npos) end = run.text.size();
        size_t name = start;
        while (name < end && Prepunctuation.find(run.text[name]) != std::string_view::npos)
            ++name;
        size_t nameEnd = end;
        while (nameEnd > name && Postpunctuation.find(run.text[nameEnd - 1]) != std::string_view::npos)
            --nameEnd;
        const std::string whitespace = run.text.substr(at, start - at);
        at = end;
        if (name == nameEnd) { // punctuation alone
            if (tokens.empty())
                pending += run.text.substr(start, end - start);
            else
                tokens.back().punctuation += run.text.substr(start, end - start);
            continue;
        }
        const SpeechPiece& piece = pieces[run.piece[name]];
        FliteToken token;
        token.name = run.text.substr(name, nameEnd - name);
        token.whitespace = whitespace;
        token.prepunctuation = pending + run.text.substr(start, name - start);
        token.punctuation = run.text.substr(nameEnd, end - nameEnd);
        token.begin = run.source[name];
        token.end = std::max(token.begin + 1, EndOfCharacter(sapi, run.source[nameEnd - 1]));
        token.stretch = (piece.emphasis ? EmphasisStretch : 1.0) / piece.rate;
        token.f0 = (piece.emphasis ? EmphasisF0 : 1.0) * piece.pitch;
        token.gain = piece.volume;
        token.part = piece.part;
        pending.clear();
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// Where a sentence of tokens [from, end) is cut for its first sound to come sooner: after the
// first clause of at least clause tokens, when it has more than longer tokens; end for no cut.
size_t ClauseCut(const std::vector<FliteToken>& tokens, size_t from, size_t end, size_t longer,
                 size_t clause) {
    return FirstClauseCut(from, end, longer, clause, ClauseTokens,
                          [&](size_t k) { return Has(tokens[k].punctuation, ",;:"); });
}

void AddUtterances(const std::vector<FliteToken>& tokens, std::vector<FliteUtterance>& out) {
    size_t first = 0;
    for (size_t i = 1; i <= tokens.size(); ++i) {
        if (i < tokens.size() && i - first < MaxUtteranceTokens && !BreaksBetween(tokens[i - 1], tokens[i]))
            continue;
        for (size_t from = first; from < i;) {
            const bool continuation = from > first;
            const size_t cut = continuation ? ClauseCut(tokens, from, i, LongRestTokens, RestClauseTokens)
                                            : ClauseCut(tokens, from, i, LongUtteranceTokens, ClauseTokens);
            out.push_back(
                {std::vector<FliteToken>(tokens.begin() + from, tokens.begin() + cut), 0, continuation});
            from = cut;
        }
        first = i;
    }
}

} // namespace

std::vector<FliteUtterance> CutForFlite(std::u16string_view sapi, const std::vector<SpeechPiece>& pieces) {
    std::vector<FliteUtterance> utterances;
    Run run;
    const auto endRun = [&] {
        AddUtterances(Tokens(sapi, pieces, run), utterances);
        run = Run();
    };
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].text.empty()) {
            endRun();
            if (pieces[i].silenceMs > 0) utterances.push_back({{}, pieces[i].silenceMs, false});
        } else {
            run.Add(pieces[i], i);
        }
    }
    endRun();
    return utterances;
}

} // namespace pathwend
