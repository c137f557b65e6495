/*
 * Turns text fetched from the hub into values the download code can use, without any network or
 * disk access of its own. ParseHubCatalog passes each model and configuration entry through
 * FileOf, which checks path, size and digest and answers with an empty path for a bad one; such a
 * voice is dropped and the rest of the list still counts. LicenceOfCard scans a model card line by
 * line.
 */
#include "speech/piper/VoiceCatalog.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "speech/TextShaping.h"

namespace pathwend {
namespace {

// A path that goes into a URL as it is, and never climbs out of the repository.
bool PlainPath(std::string_view path) {
    // Two dots in a row are refused anywhere, even inside a name such as "a..b".
    if (path.empty() || path.front() == '/' || path.find("..") != std::string_view::npos) return false;
    for (const char c : path)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.' && c != '/')
            return false;
    return true;
}

bool HexDigest(std::string_view digest) {
    if (digest.size() != 32) return false;
    for (const char c : digest)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The file of the list's entry, or one with an empty path when the entry is not whole.
HubFile FileOf(const std::string& path, const nlohmann::json& entry) {
    if (!PlainPath(path) || !entry.is_object()) return {};
    const auto size = entry.find("size_bytes");
    const auto digest = entry.find("md5_digest");
    if (size == entry.end() || !size->is_number_integer() || size->get<int64_t>() < 0) return {};
    if (digest == entry.end() || !digest->is_string() || !HexDigest(digest->get<std::string>())) return {};
    // Lowered because the download compares digests as plain strings.
    return {path, size->get<int64_t>(), LowerAscii(digest->get<std::string>())};
}

} // namespace

std::map<std::string, HubVoice, std::less<>> ParseHubCatalog(std::string_view json) {
    // With exceptions off, broken JSON gives a discarded value, which is no object and so ends in
    // the throw below.
    const nlohmann::json list = nlohmann::json::parse(json, nullptr, false);
    if (!list.is_object()) throw std::runtime_error("The model hub's list of voices cannot be read");
    std::map<std::string, HubVoice, std::less<>> voices;
    for (const auto& [name, voice] : list.items()) {
        const auto files = voice.is_object() ? voice.find("files") : voice.end();
        if (files == voice.end() || !files->is_object()) continue;
        HubVoice found;
        for (const auto& [path, entry] : files->items()) {
            // If several paths share an ending, the last one visited replaces the earlier ones,
            // even when its own entry is not whole.
            if (path.ends_with(".onnx"))
                found.model = FileOf(path, entry);
            else if (path.ends_with(".onnx.json"))
                found.config = FileOf(path, entry);
            else if (path.ends_with("/MODEL_CARD") && PlainPath(path))
                found.cardPath = path;
        }
        if (!found.model.path.empty() && !found.config.path.empty()) voices.emplace(name, std::move(found));
    }
    return voices;
}

std::string LicenceOfCard(std::string_view card) {
    constexpr std::string_view key = "* license:";
    while (!card.empty()) {
        const size_t end = card.find('\n');
        std::string_view line = card.substr(0, end);
        // The last line may lack a newline; without this case npos + 1 would wrap to 0 and the
        // loop would read the same text forever.
        card = end == std::string_view::npos ? std::string_view() : card.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.size() < key.size() || LowerAscii(line.substr(0, key.size())) != key) continue;
        line.remove_prefix(key.size());
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front())))
            line.remove_prefix(1);
        // This also takes off the '\r' of a card with CRLF line ends.
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.remove_suffix(1);
        // A licence line with nothing after the colon does not end the search; a later one may
        // still name it.
        if (!line.empty()) return std::string(line);
    }
    return {};
}

} // namespace pathwend
