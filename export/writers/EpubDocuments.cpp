/*
 * Builds the text parts of an EPUB 3 book with read-aloud narration: a page and a SMIL overlay per
 * chapter, the navigation page, the style sheet and the package document. Each is returned as a
 * string and nothing is stored here. ChapterTexts comes first: it divides the book's paragraphs
 * among the chapters, and ChapterXhtml and ChapterSmil both take that division. Those two also
 * share PlacedSentences and SentenceId, so the overlay's links meet the ids in the page. File
 * names and manifest ids all grow from ItemId, which ties the navigation, overlays, manifest and
 * spine together.
 */
#include "export/writers/EpubDocuments.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QUuid>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cstdio>

#include "platform/Codepage1252.h"
#include "reading/ChapterTitle.h"

namespace pathwend {

namespace {

constexpr const char* XhtmlNs = "http://www.w3.org/1999/xhtml";
constexpr const char* OpsNs = "http://www.idpf.org/2007/ops";
// XML binds this namespace to the prefix "xml" by itself, so xml:lang needs no declaration of its
// own.
constexpr const char* XmlNs = "http://www.w3.org/XML/1998/namespace";

// The book's text for XML: Windows-1252 to Unicode, tabs as blanks and the control characters
// XML cannot hold left out.
QString XmlText(std::string_view cp1252) {
    std::string kept;
    kept.reserve(cp1252.size());
    for (char c : cp1252) {
        // Without the cast, a signed char would make the accented letters from 0x80 up negative,
        // and they would be dropped as control characters. CR and LF are dropped as well, although
        // XML allows them.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\t')
            kept += ' ';
        else if (byte >= 0x20)
            kept += c;
    }
    return QString::fromStdU16String(Cp1252ToUtf16(kept));
}

// For text that is already UTF-8, such as titles, names and ids. The book's own runs are
// Windows-1252 and go through XmlText instead; here their accented letters would be misread.
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// Ends the document, closing whatever is still open, and copies the result out. bytes must be the
// array that xml was created on.
std::string Finished(QByteArray& bytes, QXmlStreamWriter& xml) {
    xml.writeEndDocument();
    return bytes.toStdString();
}

// "chapter-01": what the chapter's files are called and its items' ids start with.
std::string ItemId(const BookChapter& chapter) {
    char name[32];
    // Two digits at least: track 0 gives "chapter-00", track 7 "chapter-07", track 100
    // "chapter-100". Two chapters with the same track would share their file names and ids.
    std::snprintf(name, sizeof name, "chapter-%02d", chapter.track);
    return name;
}

// The offset in the whole book's text where each paragraph starts, on the count that the chapters'
// spans, headingAt and titleAt use. Paragraphs of 5 and 3 bytes start at 0 and 7, and the one
// after them at 12. An empty paragraph still takes its two bytes, so no two starts are equal.
std::vector<int32_t> ParagraphStarts(const RtfDocument& book) {
    std::vector<int32_t> starts;
    int32_t at = 0;
    for (const RtfParagraph& paragraph : book.paragraphs) {
        starts.push_back(at);
        for (const TextRun& run : paragraph.runs)
            at += static_cast<int32_t>(run.text.size());
        at += 2; // CR LF
    }
    return starts;
}

// The last paragraph that starts at or before position. With starts 0, 7 and 12, position 6 (a
// line end) belongs to paragraph 0 and position 7 to paragraph 1. position must not be negative
// and starts not empty, or the subtraction wraps round to a huge index; callers test for negative
// positions first.
size_t ParagraphOf(const std::vector<int32_t>& starts, int32_t position) {
    return static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), position) - starts.begin()) - 1;
}

// The runs joined without anything between them, so an offset into this text is also an offset
// counted over the runs, as WriteRuns does.
std::string ParagraphText(const RtfParagraph& paragraph) {
    std::string text;
    for (const TextRun& run : paragraph.runs)
        text += run.text;
    return text;
}

// True for an empty text too. 0xA0 is the no-break space of Windows-1252.
bool Blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) == 0xA0;
    });
}

// A spoken sentence in its paragraph: bytes [begin, end) of the paragraph's text.
struct PlacedSentence {
    // This is the span's index plus one, with skipped spans counted as well, so that it equals the
    // sentence number in the captions.
    int sentence = 0; // the chapter's text, counted from 1
    // Index into the whole book's paragraphs, not counted from the chapter's first.
    size_t paragraph = 0;
    int32_t begin = 0, end = 0;
};

// The chapter's sentences that lie in its paragraphs, in order, none overlapping the one before.
std::vector<PlacedSentence> PlacedSentences(const RtfDocument& book, const ChapterText& text,
                                            const SpokenChapter& chapter) {
    const std::vector<int32_t> starts = ParagraphStarts(book);
    std::vector<PlacedSentence> placed;
    const std::vector<TextSpan>& spans = chapter.chapter->spans;
    for (size_t i = 0; i < spans.size(); ++i) {
        // A span that is empty or has no position in the book gets no place, but it still uses up
        // its number.
        if (spans[i].Empty() || spans[i].begin < 0) continue;
        const size_t paragraph = ParagraphOf(starts, spans[i].begin);
        if (paragraph < text.firstParagraph || paragraph >= text.endParagraph) continue;
        const int32_t length = static_cast<int32_t>(ParagraphText(book.paragraphs[paragraph]).size());
        // Book offsets become paragraph offsets, and a sentence that runs on past the paragraph
        // keeps only its part in the first one. In a paragraph of 40 bytes starting at 100, the
        // span [130, 150) becomes [30, 40).
        PlacedSentence sentence{static_cast<int>(i) + 1, paragraph, spans[i].begin - starts[paragraph],
                                std::min(spans[i].end - starts[paragraph], length)};
        // Each sentence becomes an element of its own, and elements cannot overlap. After [0, 20),
        // a sentence at [15, 30) is cut to [20, 30); one that lies wholly inside the sentence
        // before it ends up empty and is dropped below.
        if (!placed.empty() && placed.back().paragraph == paragraph)
            sentence.begin = std::max(sentence.begin, placed.back().end);
        if (sentence.begin < sentence.end) placed.push_back(sentence);
    }
    return placed;
}

// Writes everything up to the open body element. The caller fills the body and has both body and
// html left to close.
void StartXhtml(QXmlStreamWriter& xml, const std::string& title, const std::string& language) {
    // Automatic indentation would put blanks between inline elements, where a reader would see
    // them in the middle of a sentence. Line ends are therefore written by hand, between blocks
    // only.
    xml.setAutoFormatting(false);
    xml.writeStartDocument();
    xml.writeCharacters("\n");
    xml.writeDTD("<!DOCTYPE html>");
    xml.writeCharacters("\n");
    // Declared before any element is open, both namespaces land on the html element that follows.
    xml.writeDefaultNamespace(XhtmlNs);
    xml.writeNamespace(OpsNs, "epub");
    xml.writeStartElement(XhtmlNs, "html");
    xml.writeAttribute("lang", Q(language));
    xml.writeAttribute(XmlNs, "lang", Q(language));
    xml.writeStartElement(XhtmlNs, "head");
    // An empty element takes the attributes written after it and needs no writeEndElement; the
    // single one below closes head.
    xml.writeEmptyElement(XhtmlNs, "meta");
    xml.writeAttribute("charset", "utf-8");
    xml.writeTextElement(XhtmlNs, "title", Q(title));
    xml.writeEmptyElement(XhtmlNs, "link");
    xml.writeAttribute("rel", "stylesheet");
    xml.writeAttribute("type", "text/css");
    xml.writeAttribute("href", "style.css");
    xml.writeEndElement(); // head
    xml.writeCharacters("\n");
    xml.writeStartElement(XhtmlNs, "body");
}

// Writes bytes [from, to) of the paragraph's runs, bold and italic as the runs have them.
void WriteRuns(QXmlStreamWriter& xml, const RtfParagraph& paragraph, int32_t from, int32_t to) {
    int32_t at = 0;
    for (const TextRun& run : paragraph.runs) {
        const int32_t runEnd = at + static_cast<int32_t>(run.text.size());
        // The part of this run that lies in the range. For runs of 4 and 6 bytes and the range [2,
        // 7), the first run gives its bytes [2, 4) and the second its bytes [0, 3). An empty range
        // writes nothing.
        const int32_t begin = std::max(at, from), end = std::min(runEnd, to);
        if (begin < end) {
            const QString text = XmlText(std::string_view(run.text).substr(begin - at, end - begin));
            // Bold and italic are opened and closed within each run's part, so a sentence may
            // start or end in the middle of a run and its span still nests properly.
            if (run.format.bold) xml.writeStartElement(XhtmlNs, "b");
            if (run.format.italic) xml.writeStartElement(XhtmlNs, "i");
            xml.writeCharacters(text);
            if (run.format.italic) xml.writeEndElement();
            if (run.format.bold) xml.writeEndElement();
        }
        at = runEnd;
    }
}

// The names must match the rules in StyleSheet. Left alignment adds none, and an empty result
// tells the caller to leave the attribute out.
QString ParagraphClasses(const RtfParagraph& paragraph, bool heading) {
    QStringList classes;
    switch (paragraph.alignment) {
    case Alignment::Center: classes << "centre"; break;
    case Alignment::Right: classes << "right"; break;
    case Alignment::Justify: classes << "justify"; break;
    case Alignment::Left: break;
    }
    // An indent would push a centred line off its centre, and headings are never indented.
    if (!heading && paragraph.spacing.firstIndent > 0 && paragraph.alignment != Alignment::Center)
        classes << "indent";
    return classes.join(' ');
}

} // namespace

// Gives each chapter a range of paragraphs [firstParagraph, endParagraph) and finds its heading.
// With 10 paragraphs and chapters whose first sentences lie in paragraphs 1 and 4, the ranges are
// [0, 4) and [4, 10): the first chapter also takes what stands before its first sentence, the last
// one all that remains.
std::vector<ChapterText> ChapterTexts(const RtfDocument& book, std::span<const SpokenChapter> chapters) {
    const std::vector<int32_t> starts = ParagraphStarts(book);
    std::vector<ChapterText> texts;
    for (const SpokenChapter& spoken : chapters) {
        const BookChapter& chapter = *spoken.chapter;
        // No chapter may start before the one ahead of it, which keeps the starts in book order.
        const size_t previous = texts.empty() ? 0 : texts.back().firstParagraph;
        ChapterText text{previous, book.paragraphs.size(), -1};
        const auto first = std::find_if(chapter.spans.begin(), chapter.spans.end(),
                                        [](const TextSpan& span) { return !span.Empty() && span.begin >= 0; });
        if (first != chapter.spans.end()) {
            const size_t paragraph = ParagraphOf(starts, first->begin);
            if (paragraph >= previous) {
                if (!texts.empty()) text.firstParagraph = paragraph;
                // Unless headingAt says otherwise below, the paragraph of the first sentence
                // serves as the heading. Track 0, the front matter, gets no such default.
                if (chapter.track != 0) text.heading = static_cast<std::ptrdiff_t>(paragraph);
            }
        }
        // A known heading position wins over the default, provided it does not lie before the
        // chapter's start.
        if (chapter.headingAt >= 0 && ParagraphOf(starts, chapter.headingAt) >= text.firstParagraph) {
            text.heading = static_cast<std::ptrdiff_t>(ParagraphOf(starts, chapter.headingAt));
            // The title counts as the heading's second line only when it is the very next
            // paragraph. With anything in between, even a blank paragraph, it stays a paragraph of
            // its own.
            if (chapter.titleAt >= 0 &&
                ParagraphOf(starts, chapter.titleAt) == static_cast<size_t>(text.heading) + 1)
                text.titleLine = text.heading + 1;
        }
        // The end of a range is known only once the next chapter's start is, so it is set here,
        // one step late. The last chapter keeps the end of the book.
        if (!texts.empty()) texts.back().endParagraph = text.firstParagraph;
        texts.push_back(text);
    }
    return texts;
}

std::string ChapterDocumentName(const BookChapter& chapter) { return ItemId(chapter) + ".xhtml"; }

std::string ChapterOverlayName(const BookChapter& chapter) { return ItemId(chapter) + ".smil"; }

// The overlay's clips and the manifest both use this path, relative to the package, so the audio
// has to be stored under it.
std::string ChapterAudioName(const BookChapter& chapter) { return "audio/" + ItemId(chapter) + ".mp3"; }

// Hours are not padded and do not wrap at a day, so a whole book's length fits as well: 3723004
// gives "1:02:03.004".
std::string ClockValue(int64_t milliseconds) {
    char text[40];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", static_cast<long long>(milliseconds / 3'600'000),
                  static_cast<long long>(milliseconds / 60'000 % 60),
                  static_cast<long long>(milliseconds / 1000 % 60), static_cast<long long>(milliseconds % 1000));
    return text;
}

// Unique within one chapter's page only, as every chapter counts from 1; a link from outside needs
// the page's name before the '#'.
std::string SentenceId(int sentence) { return "s" + std::to_string(sentence); }

std::string ChapterXhtml(const RtfDocument& book, const ChapterText& text, const SpokenChapter& chapter,
                         const std::string& title, const std::string& language) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    StartXhtml(xml, title, language);
    xml.writeStartElement(XhtmlNs, "section");
    xml.writeAttribute(OpsNs, "type", chapter.chapter->track == 0 ? "frontmatter" : "chapter");
    const std::vector<PlacedSentence> sentences = PlacedSentences(book, text, chapter);
    // One iterator serves the whole chapter and only moves forward, so writeContent has to be
    // called in paragraph order. The title line keeps to this: it is written right after the
    // heading, which it directly follows in the book.
    auto next = sentences.begin();
    // The paragraph's runs with its sentences in their spans. A letter-spaced heading is written
    // closed up, "PREFACE", so that it reads as a word; the style sheet spaces it again.
    const auto writeContent = [&](size_t p) {
        // A copy, because closing up removes blanks from the runs, while the sentences' offsets
        // still count in the unchanged text.
        RtfParagraph paragraph = book.paragraphs[p];
        const std::string plain = ParagraphText(paragraph);
        const bool closeUp =
            static_cast<std::ptrdiff_t>(p) == text.heading && !ClosedUpLetters(plain).empty();
        // Turns an offset in the original paragraph into one in the closed-up runs by taking off
        // the blanks before it. In "P R E F A C E", offset 4 (the first E) becomes 2, and the end,
        // 13, becomes 7. It must count exactly the characters that are erased below, or the spans
        // would shift.
        const auto at = [&](int32_t offset) {
            return closeUp
                       ? offset - static_cast<int32_t>(std::count(plain.begin(), plain.begin() + offset, ' '))
                       : offset;
        };
        if (closeUp)
            for (TextRun& run : paragraph.runs)
                run.text.erase(std::remove(run.text.begin(), run.text.end(), ' '), run.text.end());
        int32_t written = 0;
        for (; next != sentences.end() && next->paragraph == p; ++next) {
            // Text between two sentences is written outside any span, so whatever belongs to no
            // sentence still appears on the page.
            WriteRuns(xml, paragraph, written, at(next->begin));
            xml.writeStartElement(XhtmlNs, "span");
            xml.writeAttribute("id", Q(SentenceId(next->sentence)));
            WriteRuns(xml, paragraph, at(next->begin), at(next->end));
            xml.writeEndElement();
            written = at(next->end);
        }
        WriteRuns(xml, paragraph, written, at(static_cast<int32_t>(plain.size())));
    };
    bool wroteAny = false;
    for (size_t p = text.firstParagraph; p < text.endParagraph; ++p) {
        const RtfParagraph& paragraph = book.paragraphs[p];
        // The title line is skipped on its own turn because it has already been written inside the
        // heading.
        if (Blank(ParagraphText(paragraph)) || static_cast<std::ptrdiff_t>(p) == text.titleLine) continue;
        const bool heading = static_cast<std::ptrdiff_t>(p) == text.heading;
        xml.writeCharacters("\n");
        xml.writeStartElement(XhtmlNs, heading ? "h1" : "p");
        QString classes = ParagraphClasses(paragraph, heading);
        // Same test as closeUp in writeContent: the class gives back the look of the spacing that
        // is taken out of the letters there.
        if (heading && !ClosedUpLetters(ParagraphText(paragraph)).empty())
            classes += classes.isEmpty() ? "spaced" : " spaced";
        if (!classes.isEmpty()) xml.writeAttribute("class", classes);
        writeContent(p);
        if (heading && text.titleLine >= 0) {
            // The title line belongs to the heading: its second line.
            xml.writeEmptyElement(XhtmlNs, "br");
            writeContent(static_cast<size_t>(text.titleLine));
        }
        xml.writeEndElement();
        wroteAny = true;
    }
    // A chapter whose range is empty or holds only blank paragraphs still shows its title, so the
    // link from the contents does not lead to an empty page.
    if (!wroteAny) xml.writeTextElement(XhtmlNs, "h1", Q(title));
    xml.writeCharacters("\n");
    xml.writeEndElement(); // section
    xml.writeEndElement(); // body
    xml.writeEndElement(); // html
    return Finished(bytes, xml);
}

// Pairs each sentence of the page with its stretch of the chapter's audio. The result is an empty
// string when no sentence has a clip. The cues must be timed in milliseconds, as they are compared
// with the chapter's length and written as clock values without conversion.
std::string ChapterSmil(const RtfDocument& book, const ChapterText& text, const SpokenChapter& chapter) {
    const std::string document = ChapterDocumentName(*chapter.chapter);
    const std::string audio = ChapterAudioName(*chapter.chapter);
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDefaultNamespace("http://www.w3.org/ns/SMIL");
    xml.writeNamespace(OpsNs, "epub");
    xml.writeStartElement("http://www.w3.org/ns/SMIL", "smil");
    xml.writeAttribute("version", "3.0");
    xml.writeStartElement("http://www.w3.org/ns/SMIL", "body");
    // Each clip runs from its sentence's first caption to the next clip: the pauses belong to the
    // clips, and together they are the chapter's audio, from its start to its end.
    std::vector<std::pair<int, int64_t>> starts; // sentence, its first caption's start
    for (const PlacedSentence& sentence : PlacedSentences(book, text, chapter)) {
        // The first cue is enough: a long sentence cut into several captions is one span on the
        // page and gets one clip.
        const auto cue = std::find_if(chapter.cues.begin(), chapter.cues.end(),
                                      [&](const CaptionCue& c) { return c.sentence == sentence.sentence; });
        // A sentence that was never heard, or only from the end of the audio on, gets no clip; the
        // clip before it runs on over its place.
        if (cue == chapter.cues.end() || cue->start >= chapter.milliseconds) continue;
        // Starts must rise strictly, or a clip would have no length. Of two sentences captioned at
        // the same moment, the earlier one keeps the clip.
        if (starts.empty() || cue->start > starts.back().second)
            starts.emplace_back(sentence.sentence, cue->start);
    }
    for (size_t i = 0; i < starts.size(); ++i) {
        // With captions starting at 400 and 2500 in a chapter of 6000 ms, the clips are 0 to 2500
        // and 2500 to 6000.
        const int64_t begin = i == 0 ? 0 : starts[i].second;
        const int64_t end = i + 1 < starts.size() ? starts[i + 1].second : chapter.milliseconds;
        xml.writeStartElement("http://www.w3.org/ns/SMIL", "par");
        xml.writeAttribute("id", Q("p" + std::to_string(starts[i].first)));
        xml.writeEmptyElement("http://www.w3.org/ns/SMIL", "text");
        xml.writeAttribute("src", Q(document + "#" + SentenceId(starts[i].first)));
        xml.writeEmptyElement("http://www.w3.org/ns/SMIL", "audio");
        xml.writeAttribute("src", Q(audio));
        xml.writeAttribute("clipBegin", Q(ClockValue(begin)));
        xml.writeAttribute("clipEnd", Q(ClockValue(end)));
        xml.writeEndElement(); // par
    }
    xml.writeEndElement(); // body
    xml.writeEndElement(); // smil
    // An overlay body without a single par is not valid EPUB, so the skeleton written so far is
    // thrown away in that case.
    return starts.empty() ? std::string() : Finished(bytes, xml);
}

// The contents page: one entry per chapter, in the order given. EPUB readers find the table of
// contents by the nav element's type "toc" and the list inside it.
std::string NavigationXhtml(std::span<const SpokenChapter> chapters, const std::string& language) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    StartXhtml(xml, "Contents", language);
    xml.writeStartElement(XhtmlNs, "nav");
    xml.writeAttribute(OpsNs, "type", "toc");
    xml.writeAttribute("id", "toc");
    xml.writeTextElement(XhtmlNs, "h1", "Contents");
    xml.writeStartElement(XhtmlNs, "ol");
    for (size_t i = 0; i < chapters.size(); ++i) {
        xml.writeCharacters("\n");
        xml.writeStartElement(XhtmlNs, "li");
        xml.writeStartElement(XhtmlNs, "a");
        xml.writeAttribute("href", Q(ChapterDocumentName(*chapters[i].chapter)));
        xml.writeCharacters(Q(chapters[i].chapter->title));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeCharacters("\n");
    xml.writeEndElement(); // ol
    xml.writeEndElement(); // nav
    xml.writeEndElement(); // body
    xml.writeEndElement(); // html
    return Finished(bytes, xml);
}

// The class names repeat those of ParagraphClasses and ChapterXhtml. The last rule colours the
// sentence being heard: the package announces the same HeardSentenceClass, and the reading system
// sets it on the sentence's span during playback.
std::string StyleSheet() {
    return std::string("body { margin: 1em; line-height: 1.4; }\n"
                       "p, h1 { margin: 0 0 0.6em 0; }\n"
                       "h1 { font-size: 1.4em; margin-top: 1.5em; }\n"
                       ".centre { text-align: center; }\n"
                       ".right { text-align: right; }\n"
                       ".justify { text-align: justify; }\n"
                       ".indent { text-indent: 1.5em; }\n"
                       ".spaced { letter-spacing: 0.5em; }\n"
                       ".") +
           HeardSentenceClass + " { background-color: #ffe27a; color: #000000; }\n";
}

// overlays runs parallel to chapters and is indexed without a check, so it needs an entry for each
// of them. True means the chapter has a SMIL file and audio to list.
std::string PackageOpf(const BookInfo& info, const std::string& identity, std::time_t modified,
                       std::span<const SpokenChapter> chapters, const std::vector<bool>& overlays) {
    constexpr const char* OpfNs = "http://www.idpf.org/2007/opf";
    constexpr const char* DcNs = "http://purl.org/dc/elements/1.1/";
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(OpfNs);
    xml.writeStartElement(OpfNs, "package");
    xml.writeAttribute("version", "3.0");
    // Must equal the id given to the dc:identifier element below, which is how a reader finds the
    // book's identifier.
    xml.writeAttribute("unique-identifier", "book-id");
    xml.writeAttribute(XmlNs, "lang", Q(info.language));

    xml.writeStartElement(OpfNs, "metadata");
    xml.writeNamespace(DcNs, "dc");
    // A version 5 UUID is a hash of its input: the same identity gives the same identifier on
    // every export, so readers recognise the book again. Changing the prefix would change the
    // identifier of every book.
    const QUuid id = QUuid::createUuidV5(QUuid("6ba7b811-9dad-11d1-80b4-00c04fd430c8"),
                                         QByteArray::fromStdString("pathwend:" + identity));
    xml.writeStartElement(DcNs, "identifier");
    xml.writeAttribute("id", "book-id");
    xml.writeCharacters("urn:uuid:" + id.toString(QUuid::WithoutBraces));
    xml.writeEndElement();
    xml.writeTextElement(DcNs, "title", Q(info.title));
    xml.writeTextElement(DcNs, "creator", Q(info.author));
    xml.writeTextElement(DcNs, "language", Q(info.language));
    // With refines, the property describes the element of that id; without it, the whole
    // publication.
    const auto meta = [&](const char* property, const std::string& value, const std::string& refines = {},
                          const char* scheme = nullptr) {
        xml.writeStartElement(OpfNs, "meta");
        xml.writeAttribute("property", property);
        if (!refines.empty()) xml.writeAttribute("refines", Q("#" + refines));
        if (scheme) xml.writeAttribute("scheme", scheme);
        xml.writeCharacters(Q(value));
        xml.writeEndElement();
    };
    // Each voice heard, a narrator in the MARC relators' terms.
    for (size_t i = 0; i < info.narrators.size(); ++i) {
        const std::string narrator = "narrator-" + std::to_string(i + 1);
        xml.writeStartElement(DcNs, "contributor");
        xml.writeAttribute("id", Q(narrator));
        xml.writeCharacters(Q(info.narrators[i]));
        xml.writeEndElement();
        meta("role", "nrt", narrator, "marc:relators");
    }
    std::tm utc{};
    // The trailing Z in the stamp means UTC, so local time must not be used here.
    gmtime_r(&modified, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    meta("dcterms:modified", stamp);
    int64_t total = 0;
    for (size_t i = 0; i < chapters.size(); ++i)
        if (overlays[i]) {
            // The duration refines the overlay's manifest item, so this id has to be built just as
            // the manifest builds it. Chapters without an overlay count neither here nor in the
            // total.
            meta("media:duration", ClockValue(chapters[i].milliseconds), ItemId(*chapters[i].chapter) + "-overlay");
            total += chapters[i].milliseconds;
        }
    meta("media:duration", ClockValue(total));
    meta("media:active-class", HeardSentenceClass);
    for (const char* mode : {"textual", "auditory"})
        meta("schema:accessMode", mode);
    // Each value is one set of senses that is enough to take in the book: reading alone, listening
    // alone, or both together.
    for (const char* sufficient : {"textual", "auditory", "textual,auditory"})
        meta("schema:accessModeSufficient", sufficient);
    for (const char* feature : {"synchronizedAudioText", "tableOfContents", "readingOrder"})
        meta("schema:accessibilityFeature", feature);
    meta("schema:accessibilityHazard", "none");
    meta("schema:accessibilitySummary",
         "The whole text of the book with its audio narration: each sentence is highlighted while it is "
         "heard. The narration is synthetic speech. A table of contents links every chapter.");
    xml.writeEndElement(); // metadata

    xml.writeStartElement(OpfNs, "manifest");
    const auto item = [&](const std::string& id, const std::string& href, const char* type,
                          const char* properties = nullptr, const std::string& overlay = {}) {
        xml.writeEmptyElement(OpfNs, "item");
        xml.writeAttribute("id", Q(id));
        xml.writeAttribute("href", Q(href));
        xml.writeAttribute("media-type", type);
        if (properties) xml.writeAttribute("properties", properties);
        if (!overlay.empty()) xml.writeAttribute("media-overlay", Q(overlay));
    };
    item("nav", "nav.xhtml", "application/xhtml+xml", "nav");
    item("style", "style.css", "text/css");
    if (!info.coverJpeg.empty()) item("cover", "cover.jpg", "image/jpeg", "cover-image");
    for (size_t i = 0; i < chapters.size(); ++i) {
        const BookChapter& chapter = *chapters[i].chapter;
        const std::string base = ItemId(chapter);
        // The page names its overlay here, which is what links the two. Chapter 3 gets the items
        // "chapter-03", "chapter-03-overlay" and "chapter-03-audio"; without an overlay, only the
        // first.
        item(base, ChapterDocumentName(chapter), "application/xhtml+xml", nullptr, overlays[i] ? base + "-overlay" : "");
        if (!overlays[i]) continue;
        item(base + "-overlay", ChapterOverlayName(chapter), "application/smil+xml");
        item(base + "-audio", ChapterAudioName(chapter), "audio/mpeg");
    }
    xml.writeEndElement(); // manifest

    // The spine sets the reading order, which is the order of chapters. Each idref repeats the id
    // of a page in the manifest; the contents page is not part of it.
    xml.writeStartElement(OpfNs, "spine");
    for (const SpokenChapter& chapter : chapters) {
        xml.writeEmptyElement(OpfNs, "itemref");
        xml.writeAttribute("idref", Q(ItemId(*chapter.chapter)));
    }
    xml.writeEndElement(); // spine
    xml.writeEndElement(); // package
    return Finished(bytes, xml);
}

} // namespace pathwend
