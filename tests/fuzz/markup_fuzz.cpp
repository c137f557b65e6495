// The translation of SAPI 5 XML for the engine, on any UTF-16 text: the result is well formed
// SSML made only of the elements we produce, and text never becomes engine input of its own
// (an audio file, a mark, a phoneme string that is not one of ours), for espeak-ng and for the
// desktop's speech service alike.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "SsmlCheck.h"
#include "speech/SapiMarkup.h"
#include "speech/espeak/EspeakSsml.h"
#include "speech/service/ServiceSsml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    pathwend::fuzz::CheckSsml(pathwend::SapiXmlToSsml(text));
    // Plain text of any kind goes through as text.
    pathwend::fuzz::CheckSsml(pathwend::SapiXmlToSsml(pathwend::PlainTextToSapiXml(text)));
    // The same for the speech service, which never gets phoneme input.
    pathwend::fuzz::CheckSsml(pathwend::SapiXmlToServiceSsml(text), false);
    pathwend::fuzz::CheckSsml(pathwend::SapiXmlToServiceSsml(pathwend::PlainTextToSapiXml(text)), false);
    // With its word marks: one per word, in order, each word a range of the text.
    std::vector<pathwend::ServiceWord> words;
    pathwend::fuzz::CheckSsml(pathwend::SapiXmlToServiceSsml(text, &words), false, words.size());
    for (const pathwend::ServiceWord& word : words)
        if (word.begin >= word.end || word.end > text.size() || word.pauseAfterMs < 0) std::abort();
    return 0;
}
