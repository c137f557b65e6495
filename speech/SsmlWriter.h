#pragma once
// SSML written from SAPI 5 XML: what every translation for an engine's SSML reader shares.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "speech/SapiMarkup.h"

namespace pathwend {

// SSML as it is written, always well formed: text escaped, elements closed in order. When sources
// are kept, each byte written knows the place in the decoded SAPI text (see SapiXml) that made it.
class SsmlWriter {
  public:
    explicit SsmlWriter(bool keepSources) : keepSources_(keepSources) {}

    // Writes text as SSML text: '&', '<' and '>' escaped, "[[" broken up by a blank so that text
    // never becomes phoneme input, control characters made blanks. places, when it reaches that
    // far, gives the source of each character's bytes.
    void Text(std::u32string_view text, std::span<const size_t> places = {});

    // Writes markup as it is.
    void Markup(std::string_view ssml) { out_ += ssml; }

    // What was written since the last mark came from place.
    void Mark(size_t place) {
        if (keepSources_) sources_.resize(out_.size(), place);
    }

    // Opens an element of a SAPI kind: writes start now, and end when it closes. An element that
    // holds nothing when it closes is left out, its start too; start may be empty for an element
    // that writes nothing until its end, and both for one that writes nothing at all (it still
    // counts as open).
    void Open(SapiElement kind, std::string start, std::string end);

    // Closes the innermost open element of this kind (none open: does nothing); elements opened
    // inside it are closed with it and opened again after it, so that the SSML stays well formed.
    void Close(SapiElement kind);

    // Closes every open element, innermost first.
    void CloseAll();

    // The SSML written, and for each of its bytes its place (empty unless sources are kept).
    const std::string& Ssml() const { return out_; }
    const std::vector<size_t>& Sources() const { return sources_; }
    std::string TakeSsml() { return std::move(out_); }

  private:
    struct Element {
        SapiElement kind;
        std::string start;
        std::string end;
        size_t at = 0; // where in the output the element opened
    };

    void Open(Element e);
    void CloseInnermost();

    bool keepSources_;
    std::string out_;
    std::vector<size_t> sources_;
    std::vector<Element> open_;
};

// A reader of SAPI 5 XML that writes it as SSML with the elements every SSML reader takes:
//   <voice ...>, its text                       -> the text; the voice is the SSML reader's choice
//   <silence msec="N"/>                         -> <break time="Nms"/>
//   <emph> ... </emph>                          -> <emphasis level="strong"> ... </emphasis>
//   <partofsp part="...">WORD</partofsp>        -> WORD
//   <pitch middle|absmiddle="n">                -> <prosody pitch="+10n%"> (signed), middle= first
//   <volume level="n">                          -> <prosody volume="n">
//   <rate speed|absspeed="n">                   -> <prosody rate="100*3^(n/10)%">
// An element without the number it needs writes nothing but still counts as open. A closing tag
// closes the innermost open element of its kind (see SsmlWriter::Close), and elements left open
// are closed at the end. Sources, when kept, are the places of SapiXml (see SsmlWriter). A writer
// for one SSML reader derives from it to say some of it otherwise.
class SapiToSsml : public SapiReader {
  public:
    explicit SapiToSsml(bool keepSources) : writer_(keepSources) {}

    // Reads xml into the SSML of Writer().
    void Translate(const SapiXml& xml) { xml.Read(*this); }

    SsmlWriter& Writer() { return writer_; }

    void Text(const SapiText& text) override { writer_.Text(text.text, text.places); }
    void Silence(int ms, size_t at) override;
    void ElementStart(const SapiElementStart& element, size_t at) override;
    void ElementEnd(SapiElement kind, size_t at) override;
    void Word(const SapiWord& word, size_t at) override;
    void End(size_t at) override;

  protected:
    // The start and end tags an element's start opens, both empty for one that writes nothing.
    struct Tags {
        std::string start;
        std::string end;
    };
    virtual Tags TagsOf(const SapiElementStart& element);

  private:
    SsmlWriter writer_;
};

} // namespace pathwend
