/*
 * Turns the events of a SAPI 5 XML reader into SSML. SapiToSsml maps each event to text or tags,
 * and its SsmlWriter appends them to one string while a stack holds the open elements. A Mark
 * follows each event's write and gives its place to the bytes added since the last Mark, so the
 * order of the two matters. A derived class changes the tags through TagsOf.
 */
#include "speech/SsmlWriter.h"

#include "platform/Codepage1252.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pathwend {

void SsmlWriter::Text(std::u32string_view text, std::span<const size_t> places) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = BlankIfControl(text[i]);
        switch (c) {
        case '&':
            out_ += "&amp;";
            break;
        case '<':
            out_ += "&lt;";
            break;
        case '>':
            out_ += "&gt;";
            break;
        case '[':
            // The check looks at the output, not at text, so a bracket that ended the previous
            // call counts too; "[[[" becomes "[ [ [".
            if (!out_.empty() && out_.back() == '[') out_ += ' ';
            out_ += '[';
            break;
        default:
            AppendUtf8(out_, c);
        }
        // Marked per character, so all five bytes of an escaped '&' get the same place. Characters
        // past the end of places are left for the caller's next Mark.
        if (i < places.size()) Mark(places[i]);
    }
}

void SsmlWriter::Open(SapiElement kind, std::string start, std::string end) {
    Open({kind, std::move(start), std::move(end)});
}

void SsmlWriter::Open(Element e) {
    e.at = out_.size();
    out_ += e.start;
    open_.push_back(std::move(e));
}

void SsmlWriter::CloseInnermost() {
    const Element& top = open_.back();
    // Inner elements close first, so an outer one whose only content was an empty element is found
    // empty here as well.
    if (out_.size() == top.at + top.start.size()) {
        out_.resize(top.at); // nothing inside: leave the element out
        // Without this cut, bytes written next would inherit the places of the removed start tag.
        if (sources_.size() > out_.size()) sources_.resize(out_.size());
    } else {
        out_ += top.end;
    }
    open_.pop_back();
}

void SsmlWriter::Close(SapiElement kind) {
    auto it = std::find_if(open_.rbegin(), open_.rend(), [&](const Element& e) { return e.kind == kind; });
    if (it == open_.rend()) return;
    const size_t index = open_.size() - 1 - (it - open_.rbegin());
    // Copied before closing, because CloseInnermost pops them. With emph, pitch and rate open,
    // closing pitch gives index 1 and keeps rate, which Open then gives a new position.
    std::vector<Element> inner(open_.begin() + index + 1, open_.end());
    while (open_.size() > index)
        CloseInnermost();
    for (auto& e : inner)
        Open(std::move(e));
}

void SsmlWriter::CloseAll() {
    while (!open_.empty())
        CloseInnermost();
}

void SapiToSsml::Silence(int ms, size_t at) {
    writer_.Markup("<break time=\"" + std::to_string(ms) + "ms\"/>");
    writer_.Mark(at);
}

void SapiToSsml::ElementStart(const SapiElementStart& element, size_t at) {
    Tags tags = TagsOf(element);
    writer_.Open(element.kind, std::move(tags.start), std::move(tags.end));
    writer_.Mark(at);
}

void SapiToSsml::ElementEnd(SapiElement kind, size_t at) {
    writer_.Close(kind);
    writer_.Mark(at);
}

void SapiToSsml::Word(const SapiWord& word, size_t at) {
    writer_.Text(word.text.text, word.text.places);
    writer_.Mark(at);
}

void SapiToSsml::End(size_t at) {
    writer_.CloseAll();
    // Gives the closing tags a place too, so that kept sources end up as long as the SSML.
    writer_.Mark(at);
}

SapiToSsml::Tags SapiToSsml::TagsOf(const SapiElementStart& element) {
    switch (element.kind) {
    case SapiElement::Voice:
        return {};
    case SapiElement::Emph:
        return {"<emphasis level=\"strong\">", "</emphasis>"};
    case SapiElement::Pitch:
        // The sign is written apart from the absolute value: -3 gives "-30%", and 0 gives "+0%".
        if (const std::optional<int> n = element.Pitch())
            return {"<prosody pitch=\"" + std::string(*n < 0 ? "-" : "+") +
                        std::to_string(10 * std::abs(*n)) + "%\">",
                    "</prosody>"};
        return {};
    case SapiElement::Volume:
        if (element.level)
            return {"<prosody volume=\"" + std::to_string(*element.level) + "\">", "</prosody>"};
        return {};
    case SapiElement::Rate:
        // Speed 5 gives 100 * 3^0.5, rounded to 173%; -10 gives 33%.
        if (element.speed) {
            // SAPI's rate 10 is three times the default speed, -10 a third of it.
            const int percent = static_cast<int>(std::lround(100.0 * std::pow(3.0, *element.speed / 10.0)));
            return {"<prosody rate=\"" + std::to_string(percent) + "%\">", "</prosody>"};
        }
        return {};
    }
    return {};
}

} // namespace pathwend
