/*
 * Turns the SAPI text into SSML, then walks the result once to number its words and tie each to
 * its source range. Marks and the entries of words are made in the same step, so mark N and index
 * N agree; the engine relies on that to report heard words and to resume a message that was cut
 * short.
 */
#include "speech/service/ServiceSsml.h"

#include "speech/SapiMarkup.h"
#include "speech/SsmlWriter.h"

#include <algorithm>
#include <cstdlib>

namespace pathwend {

std::string SapiXmlToServiceSsml(std::u16string_view sapi, std::vector<ServiceWord>* words,
                                 int* leadPauseMs) {
    const SapiXml xml(sapi);
    SapiToSsml translator(words != nullptr);
    translator.Translate(xml);
    if (!words) return "<speak>" + translator.Writer().TakeSsml() + "</speak>";
    const std::string& body = translator.Writer().Ssml();
    const std::vector<size_t>& sources = translator.Writer().Sources(); // of each byte of body
    // The SAPI text a byte of body comes from begins at unitOf(byte) and ends before endOf(byte).
    const auto unitOf = [&](size_t byte) { return xml.Unit(sources[byte]); };
    // At least one unit past the beginning, so a word's range is never empty.
    const auto endOf = [&](size_t byte) { return std::max(unitOf(byte) + 1, xml.Unit(sources[byte] + 1)); };

    words->clear();
    int lead = 0;
    std::string out = "<speak>";
    bool inWord = false;
    for (size_t i = 0; i < body.size();) {
        if (body[i] == '<') { // our own markup: only a break matters here
            const size_t end = body.find('>', i) + 1;
            const std::string_view tag = std::string_view(body).substr(i, end - i);
            if (tag.starts_with("<break time=\"")) {
                // The number starts after the 13 characters matched above. Breaks add up: 200 and
                // then 300 after a word give it a pause of 500.
                const int ms = std::atoi(tag.data() + 13);
                (words->empty() ? lead : words->back().pauseAfterMs) += ms;
            }
            // inWord stays as it is, so a tag inside a word does not split it in two.
            out += tag;
            i = end;
            continue;
        }
        const bool blank = body[i] == ' ' || body[i] == '\t' || body[i] == '\n' || body[i] == '\r';
        if (blank) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            out +=
                "<mark name=\"" + std::string(ServiceWordMarkPrefix) + std::to_string(words->size()) + "\"/>";
            words->push_back({unitOf(i), endOf(i), 0});
        } else {
            words->back().end = std::max(words->back().end, endOf(i));
        }
        out += body[i++];
    }
    if (leadPauseMs) *leadPauseMs = lead;
    return out + "</speak>";
}

std::string ServiceSsmlFromWord(std::string_view ssml, size_t word) {
    // The closing quote is part of the search, so word 1 does not match the mark of word 10.
    const std::string mark =
        "<mark name=\"" + std::string(ServiceWordMarkPrefix) + std::to_string(word) + "\"/>";
    const size_t from = ssml.find(mark);
    if (from == std::string_view::npos) return std::string(ssml);
    // The message's markup is our own: no '<' or '>' in text, and every element closed in order.
    std::vector<std::string_view> open;
    // Ends at the mark itself at the latest, leaving in open the elements not yet closed there,
    // outermost first.
    for (size_t i = ssml.find('<'); i < from; i = ssml.find('<', i)) {
        const size_t end = ssml.find('>', i) + 1;
        const std::string_view tag = ssml.substr(i, end - i);
        if (tag.starts_with("</")) {
            if (!open.empty()) open.pop_back();
        } else if (!tag.ends_with("/>")) {
            open.push_back(tag);
        }
        i = end;
    }
    std::string out;
    for (const std::string_view tag : open)
        out += tag;
    // The closing tags of the reopened elements are already in this remainder.
    return out += ssml.substr(from);
}

} // namespace pathwend
