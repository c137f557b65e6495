/*
 * Lists the quotations that AttributeQuotations finds in a book's text, one tab-separated line
 * each. Offsets stay byte positions of the Windows-1252 view text throughout; only the quoted
 * words are converted to UTF-8, after they are cut.
 */
#include "export/writers/SpeakerList.h"

#include <algorithm>
#include <stdexcept>

#include "export/writers/Transcript.h"
#include "platform/Codepage1252.h"
#include "reading/Speakers.h"

namespace pathwend {

namespace {

// Up to eight words of text from at, as far as the quotation's end.
std::string FirstWords(std::string_view text, size_t at, size_t end) {
    if (at < end && text[at] == '"') ++at;
    size_t stop = at;
    for (int words = 0; stop < end && words < 8;) {
        while (stop < end && text[stop] == ' ')
            ++stop;
        while (stop < end && text[stop] != ' ')
            ++stop;
        ++words;
    }
    // The cut may end on a closing quote, a space or a carriage return, which would otherwise show
    // in the listing.
    std::string_view words = text.substr(at, stop - at);
    while (!words.empty() && (words.back() == '"' || words.back() == ' ' || words.back() == '\r'))
        words.remove_suffix(1);
    return Cp1252ToUtf8(words);
}

} // namespace

std::string SpeakerListing(std::string_view viewText, int32_t from) {
    std::string listing;
    for (const Quotation& quotation : AttributeQuotations(viewText)) {
        // end is exclusive: with from 150, a quotation over [100, 150) is left out, while one over
        // [100, 151) is listed at 150.
        if (quotation.end <= from) continue;
        const int32_t at = std::max(quotation.at, from);
        listing += std::to_string(at) + '\t' + SpeakerLabel(quotation) + '\t' +
                   FirstWords(viewText, static_cast<size_t>(at), static_cast<size_t>(quotation.end)) + '\n';
    }
    return listing;
}

void WriteSpeakers(const ExportOptions& options, std::ostream& out) {
    const std::string text = LoadViewText(options.bookFile);
    // The flush belongs to the test, so that a failure of buffered output is noticed here too.
    if (!(out << SpeakerListing(text, options.from) << std::flush))
        throw std::runtime_error("Cannot write the speakers");
}

} // namespace pathwend
