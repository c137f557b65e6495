/*
 * Gathers the facts that go into an audio file's tags: the year, the voices heard and the fixed
 * book details. FileTags puts them together, taking its year from RecordingYear and its credits
 * from VoiceCredits. CastVoices decides beforehand which voice speaks each character, and
 * HasDialogue tells whether the chapters hold any quoted speech. Nothing is kept between calls.
 */
#include "export/common/BookInfo.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "reading/Speakers.h"
#include "speech/Cast.h"
#include "speech/VoiceParams.h"
#include "speech/Voices.h"

namespace pathwend::book {

std::string RecordingYear() {
    std::time_t now = std::time(nullptr);
    // SOURCE_DATE_EPOCH replaces the clock, so that repeated exports can carry the same year. The
    // whole text must be a number: "12x" or an empty value leaves the clock's time in place.
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        long long seconds = 0;
        const std::string_view text(epoch);
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        if (error == std::errc() && end == text.data() + text.size() && !text.empty())
            now = static_cast<std::time_t>(seconds);
    }
    // UTC keeps the year independent of the machine's time zone. tm_year counts from 1900, so 124
    // gives "2024".
    std::tm utc{};
    gmtime_r(&now, &utc);
    return std::to_string(utc.tm_year + 1900);
}

namespace {

std::string NarratorOf(const ExportOptions& options) {
    return options.voice.empty() ? std::string(DefaultNarratorVoice) : options.voice;
}

} // namespace

std::vector<std::string> VoiceCredits(const ExportOptions& options, bool dialogueHeard) {
    const std::string narrator = NarratorOf(options);
    // The narrator is credited first, whatever else is heard; FileTags relies on that when it
    // takes the front entry.
    std::vector<std::string> credits{EngineOfVoice(narrator) + ", voice " + narrator};
    if (dialogueHeard && !options.dialogueVoice.empty() && options.dialogueVoice != narrator)
        credits.push_back(EngineOfVoice(options.dialogueVoice) + ", voice " + options.dialogueVoice + " (dialogue)");
    if (!dialogueHeard) return credits;
    // Grouped by voice, so a voice shared by Anna and Ben gets one credit ending in "(Anna, Ben)".
    // Voices equal to the narrator's or the dialogue voice are skipped here.
    std::map<std::string, std::string> characters; // of each voice of the cast
    for (const auto& [character, voice] : options.cast) {
        if (voice == narrator || voice == options.dialogueVoice) continue;
        std::string& names = characters[voice];
        names += (names.empty() ? "" : ", ") + character;
    }
    for (const auto& [voice, names] : characters)
        credits.push_back(EngineOfVoice(voice) + ", voice " + voice + " (" + names + ")");
    return credits;
}

std::map<std::string, std::string> CastVoices(std::string_view viewText, const std::string& narrator,
                                              const std::string& dialogue,
                                              const std::map<std::string, std::string>& own,
                                              std::string& problem) {
    std::vector<CastMember> members;
    for (const Character& character : BookCast(viewText, AttributeQuotations(viewText)))
        members.push_back({character.name, character.lines, SexName(character.sex)});
    // Every chosen name must match a speaker exactly. The first that doesn't ends the call with an
    // empty map and a message in problem, which is otherwise left untouched.
    for (const auto& choice : own) {
        const std::string& name = choice.first; // (a structured binding: clang 14 cannot capture it)
        if (std::none_of(members.begin(), members.end(),
                         [&](const CastMember& m) { return m.name == name; })) {
            problem =
                "No one named " + name + " speaks in the book (pathwend-export --speakers lists who does)";
            return {};
        }
    }
    return AssignCast(members, CastableVoices(), narrator, dialogue, own);
}

bool HasDialogue(std::span<const BookChapter> chapters) {
    for (const BookChapter& chapter : chapters)
        for (bool dialogue : chapter.dialogue)
            if (dialogue) return true;
    return false;
}

AudioTags FileTags(const std::string& title, int track, int tracks, const ExportOptions& options,
                   bool dialogueHeard, const std::vector<unsigned char>& coverJpeg) {
    AudioTags tags;
    tags.title = title;
    tags.album = Title;
    tags.artist = Author;
    tags.track = track;
    tags.tracks = tracks;
    tags.genre = Genre;
    tags.date = RecordingYear();
    const std::string narrator = NarratorOf(options);
    tags.narrators = VoiceCredits(options, dialogueHeard);
    tags.comment = "Spoken by " + tags.narrators.front();
    if (!options.dialogueVoice.empty() && options.dialogueVoice != narrator)
        tags.comment += ", dialogue voice " + options.dialogueVoice;
    tags.comment += ", " + std::to_string(options.rate) + " words per minute";
    if (options.volume != DefaultVolume) tags.comment += ", volume " + std::to_string(options.volume) + "%";
    tags.coverJpeg = coverJpeg;
    return tags;
}

} // namespace pathwend::book
