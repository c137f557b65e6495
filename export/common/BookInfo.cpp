/*
 * Builds the tags an exported audio file carries from the book's fixed names, the caller's track
 * numbers and cover, and the voice settings. The year in them comes from the environment when it
 * gives a usable number, else from the clock, so it is worked out afresh for each file.
 */
#include "export/common/BookInfo.h"

#include <charconv>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "speech/VoiceParams.h"
#include "speech/Voices.h"

namespace pathwend::book {

std::string RecordingYear() {
    std::time_t now = std::time(nullptr);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        long long seconds = 0;
        const std::string_view text(epoch);
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        // The whole text must be a number: "2026-01" stops at the dash and leaves the clock's time
        // standing.
        if (error == std::errc() && end == text.data() + text.size() && !text.empty())
            now = static_cast<std::time_t>(seconds);
    }
    // UTC keeps the year the same in every time zone; 0 seconds gives 70 + 1900, "1970".
    std::tm utc{};
    gmtime_r(&now, &utc);
    return std::to_string(utc.tm_year + 1900);
}

AudioTags FileTags(const std::string& title, int track, int tracks, const ExportOptions& options,
                   const std::vector<unsigned char>& coverJpeg) {
    AudioTags tags;
    tags.title = title;
    tags.album = Title;
    tags.artist = Author;
    tags.track = track;
    tags.tracks = tracks;
    tags.genre = Genre;
    tags.date = RecordingYear();
    const std::string narrator = options.voice.empty() ? std::string(DefaultNarratorVoice) : options.voice;
    tags.narrator = EngineOfVoice(narrator) + ", voice " + narrator;
    tags.comment = "Spoken by " + tags.narrator;
    // A dialogue voice equal to the narrator adds nothing, so it is left out.
    if (!options.dialogueVoice.empty() && options.dialogueVoice != narrator)
        tags.comment += ", dialogue voice " + options.dialogueVoice;
    tags.comment += ", " + std::to_string(options.rate) + " words per minute";
    if (options.volume != DefaultVolume) tags.comment += ", volume " + std::to_string(options.volume) + "%";
    tags.coverJpeg = coverJpeg;
    return tags;
}

} // namespace pathwend::book
