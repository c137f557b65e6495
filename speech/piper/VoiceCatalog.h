#pragma once
// The model hub's list of the Piper voices (voices.json at the top of rhasspy/piper-voices) and
// the model cards beside them, read from their text: which files make a voice, how large they are
// and their MD5 digests, and under which licence a voice may be used.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace pathwend {

// Where the list sits in the hub's repository.
inline constexpr std::string_view HubCatalogPath = "voices.json";

// A file of the hub's repository as the list gives it.
struct HubFile {
    std::string path; // in the repository: "en/en_US/ljspeech/medium/en_US-ljspeech-medium.onnx"
    int64_t bytes = 0;
    std::string md5; // 32 lowercase hexadecimal digits
};

// A voice of the list: its model and configuration, and its model card where it has one.
struct HubVoice {
    HubFile model;        // NAME.onnx
    HubFile config;       // NAME.onnx.json
    std::string cardPath; // "…/MODEL_CARD"; empty when the list names none
};

// The voices of the list by their names ("en_US-ljspeech-medium"). A voice is left out when it
// lacks its model or its configuration, or a file of it has no size, no well-formed digest or a
// path that is not plain (letters, digits, "_-./", no "..", not starting with '/'). Throws
// std::runtime_error when the text is not a JSON object.
std::map<std::string, HubVoice, std::less<>> ParseHubCatalog(std::string_view json);

// The licence a model card names on its line "* License: …" (any case, the first such line),
// without the blanks around it; empty when it names none.
std::string LicenceOfCard(std::string_view card);

} // namespace pathwend
