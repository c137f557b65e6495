#include "reading/Speakers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <map>
#include <optional>

namespace pathwend {

namespace {

bool IsLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0xC0;
}
bool IsUpper(char c) {
    return std::isupper(static_cast<unsigned char>(c)) ||
           (static_cast<unsigned char>(c) >= 0xC0 && static_cast<unsigned char>(c) <= 0xDE);
}

template <size_t N> bool OneOf(std::string_view word, const std::array<std::string_view, N>& words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

constexpr std::array<std::string_view, 35> SpeechVerbs = {
    "said",     "says",      "asked",    "cried",   "called",   "shouted",  "answered",
    "replied",  "whispered", "muttered", "added",   "repeated", "roared",   "exclaimed",
    "demanded", "sang",      "grunted",  "snapped", "agreed",   "murmured", "yelled",
    "shrieked", "began",     "went",     "said,",   "told",     "observed", "remarked",
    "returned", "insisted",  "declared", "laughed", "bawled",   "hollered", "saying"};
// Titles that make the word after them a name; the first ones tell the sex.
constexpr std::array<std::string_view, 6> WomensTitles = {"Mrs.", "Miss", "Aunt", "Mrs", "Madam", "Widow"};
constexpr std::array<std::string_view, 12> MensTitles = {"Mr.",      "Mr",    "Uncle",  "Captain",
                                                         "Colonel",  "Judge", "Doctor", "Governor",
                                                         "Reverend", "Major", "Father", "Squire"};
// Capitalized words that start sentences or stand in them without naming anyone.
constexpr std::array<std::string_view, 64> NotNames = {
    "I",     "The",   "A",      "An",  "But",   "And",  "Then",  "He",    "She",  "It",    "They",
    "We",    "You",   "His",    "Her", "There", "That", "This",  "What",  "When", "Where", "Who",
    "Why",   "How",   "Yes",    "No",  "Oh",    "Well", "Now",   "So",    "If",   "Not",   "All",
    "Only",  "At",    "In",     "On",  "Of",    "For",  "To",    "As",    "Some", "One",   "Nobody",
    "Once",  "After", "Before", "By",  "From",  "With", "Its",   "My",    "Our",  "Your",  "Their",
    "These", "Those", "Old",    "God", "Lord",  "Sir",  "Ma'am", "Still", "Just"};

// The word at `at`: letters, apostrophes and hyphens, with the dot of a title ("Mr.").
std::string_view WordAt(std::string_view text, size_t at) {
    size_t end = at;
    while (end < text.size() && (IsLetter(text[end]) || text[end] == '\'' || text[end] == '-'))
        ++end;
    if (end < text.size() && text[end] == '.') {
        const std::string_view dotted = text.substr(at, end + 1 - at);
        if (dotted == "Mr." || dotted == "Mrs." || dotted == "Dr.") ++end;
    }
    return text.substr(at, end - at);
}

size_t SkipBlanks(std::string_view text, size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    return at;
}

struct Found {
    std::string name;
    size_t end = 0;
};

// A name that starts at `at` of text: "Jory", "Aunt Pet", "Mr. Spurling", "old Tarr", "the Colonel",
// "Gottlieb Pfuhl". A word with a dot is only a title's ("Mr.").
std::optional<Found> NameAt(std::string_view text, size_t at) {
    at = SkipBlanks(text, at);
    std::string name;
    size_t end = at;
    std::string_view word = WordAt(text, at);
    bool the = false;
    if (word == "the") {
        the = true;
        end = SkipBlanks(text, at + word.size());
        word = WordAt(text, end);
        if (!OneOf(word, MensTitles) && !OneOf(word, WomensTitles)) return std::nullopt;
        const size_t after = SkipBlanks(text, end + word.size());
        const std::string_view next = WordAt(text, after);
        if (!next.empty() && IsUpper(next[0]) && !OneOf(next, NotNames)) return NameAt(text, end);
        return Found{"the " + std::string(word), end + word.size()};
    }
    if (word == "old" || word == "Old") { // "old Tarr": the same man as "Tarr"
        end = SkipBlanks(text, at + word.size());
        word = WordAt(text, end);
    }
    bool titled = false;
    if (OneOf(word, MensTitles) || OneOf(word, WomensTitles)) {
        name = std::string(word);
        titled = true;
        end = SkipBlanks(text, end + word.size());
        word = WordAt(text, end);
    }
    while (!word.empty() && IsUpper(word[0]) && !OneOf(word, NotNames) && word.back() != '.' &&
           std::none_of(word.begin(), word.end(), [](char c) { return c == '-'; }) &&
           !std::all_of(word.begin(), word.end(), [](char c) { return !IsLetter(c) || IsUpper(c); })) {
        if (!name.empty()) name += ' ';
        name += word;
        end += word.size();
        const size_t next = SkipBlanks(text, end);
        word = WordAt(text, next);
        if (!word.empty() && IsUpper(word[0])) end = next;
    }
    if (name.empty() || (titled && name.find(' ') == std::string::npos)) {
        if (titled && !the) return std::nullopt; // a title alone: "Captain" as a word
        if (name.empty()) return std::nullopt;
    }
    if (name.ends_with("'s")) return std::nullopt; // "Noxie's grandsons": not the one who acts
    return Found{name, end};
}

enum class Pronoun { None, He, She };

Pronoun PronounOf(std::string_view word) {
    if (word == "he" || word == "He") return Pronoun::He;
    if (word == "she" || word == "She") return Pronoun::She;
    return Pronoun::None;
}

// Who a stretch of narration beside a quotation names as its speaker.
struct Candidate {
    std::string name;
    Pronoun pronoun = Pronoun::None;
    bool strong = false; // by a speech verb, not by a name heading the narration
    bool text = false;   // "it ran", "it read": a letter or a sign, no one's speech
    bool Any() const { return !name.empty() || pronoun != Pronoun::None || text; }
};

bool IsSpeechVerb(std::string_view word) {
    if (!word.empty() && (word.back() == ',' || word.back() == '.')) word.remove_suffix(1);
    return OneOf(word, SpeechVerbs);
}

// An adverb or an auxiliary between a speaker and the verb ("Tarr slowly said", "he was saying").
size_t SkipAdverb(std::string_view text, size_t at) {
    at = SkipBlanks(text, at);
    const std::string_view word = WordAt(text, at);
    const bool skip =
        (word.size() > 3 && word.ends_with("ly")) || word == "was" || word == "had" || word == "would";
    return skip ? SkipBlanks(text, at + word.size()) : at;
}

// The narration right after a quotation: "said Jory", "Tarr said", "she asked", or a name that
// heads it ("Boisjoli threw up one hand"), when the quotation ended a sentence.
Candidate AfterQuotation(std::string_view tail, bool endedSentence) {
    size_t at = SkipBlanks(tail, 0);
    while (at < tail.size() && (tail[at] == '-' || tail[at] == ','))
        at = SkipBlanks(tail, at + 1);
    const std::string_view first = WordAt(tail, at);
    if (first.empty()) return {};
    if (IsSpeechVerb(first)) {
        const size_t next = SkipBlanks(tail, at + first.size());
        if (const std::optional<Found> name = NameAt(tail, next)) return {name->name, Pronoun::None, true};
        const Pronoun pronoun = PronounOf(WordAt(tail, next));
        return {{}, pronoun, pronoun != Pronoun::None};
    }
    if (first == "it") {
        const std::string_view verb = WordAt(tail, SkipBlanks(tail, at + first.size()));
        if (verb == "ran" || verb == "read" || verb == "said" || verb == "says" || verb == "went") {
            Candidate text;
            text.text = true;
            text.strong = true;
            return text;
        }
    }
    if (const Pronoun pronoun = PronounOf(first); pronoun != Pronoun::None) {
        const size_t next = SkipAdverb(tail, at + first.size());
        if (IsSpeechVerb(WordAt(tail, next))) return {{}, pronoun, true};
        if (endedSentence && IsUpper(first[0])) return {{}, pronoun, false};
        return {};
    }
    if (const std::optional<Found> name = NameAt(tail, at)) {
        const size_t next = SkipAdverb(tail, name->end);
        if (IsSpeechVerb(WordAt(tail, next))) return {name->name, Pronoun::None, true};
        const std::string_view verb = WordAt(tail, next);
        if (endedSentence && !verb.empty() && !IsUpper(verb[0])) return {name->name, Pronoun::None, false};
    }
    return {};
}

// The narration right before a quotation: "Jory said, ", "said Tarr: ", or the last sentence's
// subject ("Noxie shrugged. ").
Candidate BeforeQuotation(std::string_view head) {
    size_t end = head.size();
    while (end > 0 && (head[end - 1] == ' ' || head[end - 1] == '\t'))
        --end;
    if (end == 0) return {};
    const char last = head[end - 1];
    // The last sentence of the head.
    size_t start = end - 1;
    while (start > 0 && !((head[start - 1] == '.' || head[start - 1] == '!' || head[start - 1] == '?' ||
                           head[start - 1] == '"') &&
                          start < end && head[start] == ' '))
        --start;
    start = SkipBlanks(head, start);
    const std::string_view sentence = head.substr(start, end - start);
    if (last == ',' || last == ':') {
        // "Jory said," / "She asked:" / "said Tarr," at the end.
        const Candidate tail = AfterQuotation(sentence, false);
        if (tail.strong) return tail;
        const size_t verb = sentence.rfind(' ', sentence.size() - 1);
        if (verb != std::string_view::npos) {
            const Candidate inverted =
                AfterQuotation(sentence.substr(sentence.rfind(' ', verb - 1) + 1), false);
            if (inverted.strong) return inverted;
        }
    }
    if (last == '.' || last == '!' || last == '?') {
        const Candidate subject = AfterQuotation(sentence, true);
        if (subject.Any()) return subject;
    }
    return {};
}

// The name a quotation addresses: "Jory, come here", "Come here, Jory.": its listener.
std::string Vocative(std::string_view quoted, const std::function<bool(const std::string&)>& known) {
    for (size_t at = 0; at < quoted.size(); ++at) {
        if (!(at == 0 || (quoted[at - 1] == ' ' && at >= 2 && quoted[at - 2] == ','))) continue;
        const std::optional<Found> name = NameAt(quoted, at);
        if (!name || !known(name->name)) continue;
        const char after = name->end < quoted.size() ? quoted[name->end] : '.';
        if (after == ',' || (at > 0 && (after == '.' || after == '!' || after == '?'))) return name->name;
    }
    return {};
}

// Whether the name's last word stands capitalized after a word of its sentence somewhere in text,
// as a name does and a word that only opens sentences does not.
bool SeenInsideASentence(std::string_view text, const std::string& name) {
    const std::string last = name.substr(name.rfind(' ') == std::string::npos ? 0 : name.rfind(' ') + 1);
    for (size_t at = text.find(last); at != std::string_view::npos; at = text.find(last, at + 1)) {
        if (at < 2 || text[at - 1] != ' ') continue;
        const char before = text[at - 2];
        if (IsLetter(before) || before == ',') return true;
    }
    return false;
}

int Words(std::string_view text) {
    int words = 0;
    bool in = false;
    for (char c : text) {
        const bool letter = IsLetter(c);
        words += letter && !in;
        in = letter;
    }
    return words;
}

struct Line {
    int index = 0;               // of non-blank lines
    size_t first = 0, count = 0; // its quotations
    bool opensWithQuote = false;
    std::string headName; // the name that opens a line of narration ("Tarr, who was less patient, ...")
    std::vector<std::string> names; // of a line without quotations: the names in it, in order
};

// The name as the cast shows it: "old Tarr" and "Miss Ione" are "Tarr" and "Ione" when the book
// names them so; of the forms that share a last word, the one used most.
std::map<std::string, std::string> CanonicalNames(const std::map<std::string, int>& counts) {
    std::map<std::string, std::string> canonical;
    std::map<std::string, std::pair<int, std::string>> byLast;
    const auto lastWord = [](const std::string& name) {
        const size_t space = name.rfind(' ');
        return space == std::string::npos ? name : name.substr(space + 1);
    };
    for (const auto& [name, count] : counts) {
        if (name.starts_with("the ")) continue;
        auto& best = byLast[lastWord(name)];
        if (count > best.first || (count == best.first && name.size() < best.second.size()))
            best = {count, name};
    }
    for (const auto& [name, count] : counts)
        canonical[name] = name.starts_with("the ") ? name : byLast[lastWord(name)].second;
    // "Jory Fenwright" is "Jory" where the book calls him "Jory" alone.
    for (auto& [name, form] : canonical) {
        const std::string first = name.substr(0, name.find(' '));
        if (first != name && counts.contains(first) && !OneOf(std::string_view(first), MensTitles) &&
            !OneOf(std::string_view(first), WomensTitles))
            form = canonical[first];
    }
    // "Drumquhair" is "Rab Drumquhair", who is "Rab".
    for (auto& entry : canonical)
        if (const auto further = canonical.find(entry.second); further != canonical.end())
            entry.second = further->second;
    return canonical;
}

// For each name of the narration, the pronouns that follow it in its sentence before another name:
// above 0 more of "he, his, him", below 0 more of "she, her".
std::map<std::string, int> SexVotes(std::string_view text) {
    std::map<std::string, int> votes;
    for (size_t at = 0; at < text.size(); ++at) {
        if (!IsUpper(text[at]) || (at > 0 && IsLetter(text[at - 1]))) continue;
        const std::optional<Found> name = NameAt(text, at);
        if (!name) continue;
        const size_t stop = std::min(text.find_first_of(".!?\"\n", name->end), text.size());
        const std::string_view rest = text.substr(name->end, stop - name->end);
        for (size_t w = 0; w < rest.size(); ++w) {
            if (!IsLetter(rest[w]) || (w > 0 && IsLetter(rest[w - 1]))) continue;
            const std::string_view word = WordAt(rest, w);
            if (word == "he" || word == "his" || word == "him" || word == "himself") {
                ++votes[name->name];
                break;
            }
            if (word == "she" || word == "her" || word == "hers" || word == "herself") {
                --votes[name->name];
                break;
            }
            if (IsUpper(word[0]) && !OneOf(word, NotNames)) break; // another name takes over
        }
        at = name->end;
    }
    return votes;
}

// A title tells the sex ("Aunt Pet", "the Colonel"); else the votes of every form of the name
// ("old Tarr" and "Absalom Tarr" vote for "Tarr").
Sex SexOf(const std::string& name, const std::map<std::string, int>& votes) {
    const std::string_view bare = std::string_view(name).substr(name.starts_with("the ") ? 4 : 0);
    const std::string_view title = bare.substr(0, bare.find(' '));
    if (OneOf(title, WomensTitles)) return Sex::Female;
    if (OneOf(title, MensTitles)) return Sex::Male;
    int vote = 0;
    for (const auto& [form, count] : votes)
        if (form == name || form.ends_with(" " + name)) vote += count;
    return vote > 0 ? Sex::Male : vote < 0 ? Sex::Female : Sex::Unknown;
}

} // namespace

std::vector<Quotation> AttributeQuotations(std::string_view text) {
    std::map<std::string, bool> seen; // SeenInsideASentence of each name asked about: names repeat
    const auto seenInside = [&](const std::string& name) {
        const auto found = seen.find(name);
        return found != seen.end() ? found->second : (seen[name] = SeenInsideASentence(text, name));
    };
    std::vector<Quotation> quotations;
    std::vector<Candidate> candidates;
    std::vector<std::string> listeners;
    std::vector<Line> lines;
    std::vector<size_t> lineOf;
    std::map<std::string, int> named; // names found beside quotations, and how often

    // Every quotation, and what the narration beside it says.
    for (size_t lineStart = 0; lineStart < text.size();) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        const size_t lead = SkipBlanks(line, 0);
        if (lead < line.size()) {
            Line info;
            info.index = static_cast<int>(lines.size());
            info.first = quotations.size();
            info.opensWithQuote = line[lead] == '"';
            if (!info.opensWithQuote)
                if (const std::optional<Found> name = NameAt(line, lead)) info.headName = name->name;
            size_t previousEnd = 0;
            for (size_t open = line.find('"'); open != std::string_view::npos;) {
                const size_t close = line.find('"', open + 1);
                const size_t end = close == std::string_view::npos ? line.size() : close + 1;
                const size_t nextOpen =
                    close == std::string_view::npos ? std::string_view::npos : line.find('"', end);
                const std::string_view quoted =
                    line.substr(open + 1, (close == std::string_view::npos ? end : close) - open - 1);
                const std::string_view head = line.substr(previousEnd, open - previousEnd);
                const std::string_view tail =
                    line.substr(end, (nextOpen == std::string_view::npos ? line.size() : nextOpen) - end);
                size_t lastChar = quoted.size();
                while (lastChar > 0 && (quoted[lastChar - 1] == ' ' || quoted[lastChar - 1] == '-'))
                    --lastChar;
                const bool endedSentence =
                    lastChar > 0 && (quoted[lastChar - 1] == '.' || quoted[lastChar - 1] == '!' ||
                                     quoted[lastChar - 1] == '?');
                Candidate candidate = AfterQuotation(tail, endedSentence);
                if (!candidate.strong) {
                    const Candidate before = BeforeQuotation(head);
                    if (before.strong || !candidate.Any()) candidate = before;
                }
                Quotation quotation;
                quotation.at = static_cast<int32_t>(lineStart + open);
                quotation.end = static_cast<int32_t>(lineStart + end);
                // Inside a sentence of narration, short and with no speech verb: a sign, a word.
                size_t headEnd = head.size();
                while (headEnd > 0 && head[headEnd - 1] == ' ')
                    --headEnd;
                const bool midSentence = headEnd > 0 && IsLetter(head[headEnd - 1]) && !candidate.strong;
                quotation.text = (midSentence && Words(quoted) <= 6) || candidate.text;
                if (!candidate.strong && !candidate.name.empty() && !seenInside(candidate.name))
                    candidate.name.clear(); // a capital that only ever opens sentences: no one's name
                if (!candidate.name.empty()) ++named[candidate.name];
                quotations.push_back(quotation);
                candidates.push_back(candidate);
                listeners.emplace_back(quoted);
                lineOf.push_back(lines.size());
                previousEnd = end;
                open = nextOpen;
            }
            info.count = quotations.size() - info.first;
            if (info.count == 0)
                for (size_t at = lead; at < line.size(); ++at) {
                    if (!IsUpper(line[at]) || (at > 0 && IsLetter(line[at - 1]))) continue;
                    if (const std::optional<Found> name = NameAt(line, at)) {
                        if (seenInside(name->name)) info.names.push_back(name->name);
                        at = name->end;
                    }
                }
            lines.push_back(info);
        }
        lineStart = lineEnd + 1;
    }
    std::map<std::string, int> known = named; // and the names that stand inside sentences
    for (const Line& line : lines) {
        if (!line.headName.empty() && seenInside(line.headName)) ++known[line.headName];
        for (const std::string& name : line.names)
            ++known[name];
    }
    for (size_t q = 0; q < listeners.size(); ++q) {
        std::string& quoted = listeners[q];
        if (quotations[q].text) {
            quoted.clear();
            continue;
        }
        quoted = Vocative(quoted,
                          [&](const std::string& name) { return known.contains(name) || seenInside(name); });
        if (!quoted.empty()) ++known[quoted];
    }

    const std::map<std::string, std::string> canonical = CanonicalNames(known);
    const std::map<std::string, int> votes = SexVotes(text);
    const auto sexOf = [&](const std::string& name) { return SexOf(name, votes); };
    std::vector<std::string> lineSpeaker(lines.size());
    std::string lastMale, lastFemale;
    for (Line& line : lines) {
        std::string speaker;
        // One speaker to a line: the first one named (by a verb first), else a pronoun's.
        Pronoun pronoun = Pronoun::None;
        for (int pass = 0; pass < 2 && speaker.empty(); ++pass)
            for (size_t q = line.first; q < line.first + line.count && speaker.empty(); ++q) {
                const Candidate& c = candidates[q];
                if (quotations[q].text || (pass == 0 && !c.strong)) continue;
                if (!c.name.empty())
                    speaker = canonical.at(c.name);
                else if (pronoun == Pronoun::None)
                    pronoun = c.pronoun;
            }
        const std::string& before = line.index > 0 ? lineSpeaker[line.index - 1] : std::string();
        const Sex wanted = pronoun == Pronoun::He ? Sex::Male : Sex::Female;
        if (speaker.empty() && pronoun != Pronoun::None && !line.headName.empty() &&
            known.contains(line.headName) &&
            sexOf(canonical.at(line.headName)) != (wanted == Sex::Male ? Sex::Female : Sex::Male))
            speaker = canonical.at(line.headName); // the pronoun stands for the name that opens the line
        if (speaker.empty() && pronoun != Pronoun::None && line.index > 0)
            // Else for the first one of that sex the narration just before names.
            for (const std::string& name : lines[line.index - 1].names) {
                if (!named.contains(name)) continue; // only those the book has speak elsewhere
                if (sexOf(canonical.at(name)) == wanted) {
                    speaker = canonical.at(name);
                    break;
                }
            }
        if (speaker.empty() && pronoun != Pronoun::None) {
            // The last one named of that sex; on a new line of talk, not the one who spoke the line before.
            const std::string& last = wanted == Sex::Male ? lastMale : lastFemale;
            if (!last.empty() && last != before) speaker = last;
        }
        if (speaker.empty() && line.opensWithQuote && line.count > 0 && line.index >= 1) {
            // A line nobody introduces: the one the line before addressed, or turn taking.
            const Line& previous = lines[line.index - 1];
            std::string addressed;
            for (size_t q = previous.first; q < previous.first + previous.count; ++q)
                if (!listeners[q].empty()) addressed = canonical.at(listeners[q]);
            if (!addressed.empty() && addressed != before)
                speaker = addressed;
            else if (line.index >= 2 && previous.count > 0 && lines[line.index - 2].count > 0 &&
                     !before.empty()) {
                const std::string& twoBefore = lineSpeaker[line.index - 2];
                if (!twoBefore.empty() && twoBefore != before) speaker = twoBefore;
            }
        }
        // The listener does not speak to themselves.
        for (size_t q = line.first; q < line.first + line.count; ++q)
            if (!listeners[q].empty() && canonical.at(listeners[q]) == speaker) speaker.clear();
        lineSpeaker[line.index] = speaker;
        if (!speaker.empty()) {
            if (sexOf(speaker) == Sex::Male) lastMale = speaker;
            if (sexOf(speaker) == Sex::Female) lastFemale = speaker;
        }
        for (size_t q = line.first; q < line.first + line.count; ++q)
            if (!quotations[q].text) quotations[q].speaker = speaker;
    }
    return quotations;
}

std::string SpeakerLabel(const Quotation& quotation) {
    if (quotation.text) return "text";
    return quotation.speaker.empty() ? "unknown" : quotation.speaker;
}

std::vector<Character> BookCast(std::string_view text, const std::vector<Quotation>& quotations) {
    std::vector<Character> cast;
    for (const Quotation& q : quotations) {
        if (q.speaker.empty() || q.text) continue;
        auto found =
            std::find_if(cast.begin(), cast.end(), [&](const Character& c) { return c.name == q.speaker; });
        if (found == cast.end()) {
            cast.push_back({q.speaker, 0, Sex::Unknown});
            found = cast.end() - 1;
        }
        ++found->lines;
    }
    const std::map<std::string, int> votes = SexVotes(text);
    for (Character& character : cast)
        character.sex = SexOf(character.name, votes);
    std::stable_sort(cast.begin(), cast.end(),
                     [](const Character& a, const Character& b) { return a.lines > b.lines; });
    return cast;
}

std::string SexName(Sex sex) {
    return sex == Sex::Female ? "female" : sex == Sex::Male ? "male" : "";
}

const Quotation* QuotationAt(const std::vector<Quotation>& quotations, int32_t at) {
    const auto after = std::upper_bound(quotations.begin(), quotations.end(), at,
                                        [](int32_t pos, const Quotation& q) { return pos < q.at; });
    if (after == quotations.begin()) return nullptr;
    const Quotation& q = *(after - 1);
    return at < q.end ? &q : nullptr;
}

} // namespace pathwend
