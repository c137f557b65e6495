// The RTF reader on any bytes: it must return a document, never crash, hang or throw, and the
// document must keep the view's invariants (at least one paragraph, no CR or LF inside a run).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/RtfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const pathwend::RtfDocument& doc :
         {pathwend::ParseRtf(bytes), pathwend::LoadDocument(bytes), pathwend::ParsePlainText(bytes)}) {
        if (doc.paragraphs.empty()) std::abort();
        size_t text = 0;
        for (const pathwend::RtfParagraph& paragraph : doc.paragraphs)
            for (const pathwend::TextRun& run : paragraph.runs) {
                if (run.text.find_first_of("\r\n") != std::string::npos) std::abort();
                text += run.text.size();
            }
        // Text comes only from the input's bytes: never more than it holds.
        if (text > size) std::abort();
        (void)doc.PlainText();
    }
    return 0;
}
