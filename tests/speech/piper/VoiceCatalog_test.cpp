// The hub's list of voices and its model cards read from their text, and the digest the list
// gives its files by.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "speech/piper/HubClient.h"
#include "speech/piper/VoiceCatalog.h"

namespace pathwend {
namespace {

// The size goes in without quotes, so a caller can put a JSON string where a number belongs, as
// the "no size" voice does with "\"big\"". The default digest mixes upper and lower case; the
// parsed one is expected in lower case.
std::string File(const std::string& path, const std::string& size = "10",
                 const std::string& md5 = "0123456789ABCDEF0123456789abcdef") {
    return "\"" + path + "\": {\"size_bytes\": " + size + ", \"md5_digest\": \"" + md5 + "\"}";
}

// A voice of the list whose model and configuration are the files given.
std::string Voice(const std::string& name, const std::string& model, const std::string& config) {
    return "\"" + name + "\": {\"files\": {" + model + ", " + config + "}}";
}

TEST(HubCatalog, KeepsTheVoicesWhoseFilesAreWholeAndPlain) {
    // Apart from "good" and "carded", each entry has one flaw: a file missing, a size that is a
    // string, a digest of three characters, a path that climbs, is absolute or holds a "?", or a
    // number in place of a voice. Such an entry is dropped alone, without failing the list.
    const std::string list =
        "{" + Voice("good", File("en/good.onnx", "63531379"), File("en/good.onnx.json")) + "," +
        "\"carded\": {\"files\": {" + File("c/c.onnx") + ", " + File("c/c.onnx.json") + ", " +
        File("c/MODEL_CARD") + "}}," + "\"no config\": {\"files\": {" + File("n/n.onnx") + "}}," +
        Voice("no size", File("s/s.onnx", "\"big\""), File("s/s.onnx.json")) + "," +
        Voice("short digest", File("d/d.onnx"), File("d/d.onnx.json", "1", "abc")) + "," +
        Voice("climbs", File("../x/x.onnx"), File("x/x.onnx.json")) + "," +
        Voice("absolute", File("/etc/x.onnx"), File("x/x.onnx.json")) + "," +
        Voice("query", File("q/q?x=.onnx"), File("q/q.onnx.json")) + "," + "\"not a voice\": 3}";
    const auto voices = ParseHubCatalog(list);
    std::vector<std::string> names;
    for (const auto& [name, voice] : voices)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"carded", "good"}));
    const HubVoice& good = voices.at("good");
    EXPECT_EQ(good.model.path, "en/good.onnx");
    EXPECT_EQ(good.model.bytes, 63531379);
    EXPECT_EQ(good.model.md5, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(good.config.path, "en/good.onnx.json");
    EXPECT_EQ(good.cardPath, "");
    EXPECT_EQ(voices.at("carded").cardPath, "c/MODEL_CARD");

    // A text that is no JSON object is refused as a whole, unlike one bad entry: "[]" is sound
    // JSON and still throws.
    for (const char* broken : {"", "[]", "{\"a\": ", "<html>"})
        EXPECT_THROW(ParseHubCatalog(broken), std::runtime_error) << broken;
}

TEST(HubCatalog, TheLicenceIsTheCardsLicenseLine) {
    const struct {
        const char* card;
        const char* licence;
    } cases[] = {
        {"# Model card for ljspeech (medium)\n\n## Dataset\n\n* URL: https://x\n* License: public domain\n",
         "public domain"},
        {"  * license:   CC BY 4.0  \r\n* License: MIT\n", "CC BY 4.0"},
        {"* License:\n* License: MIT", "MIT"},
        {"* Licensed: no\nLicense: not a list item\n", ""},
        {"", ""},
    };
    // The second card shows most of the rules: indentation, lower case, and the spaces and "\r" at
    // the end do not matter, and the first licence wins over the later MIT. In the third, an empty
    // value is passed over for the next line.
    for (const auto& c : cases)
        EXPECT_EQ(LicenceOfCard(c.card), c.licence) << c.card;
}

TEST(HubDigest, IsMd5) {
    // Fed in two pieces, the digest must equal that of "abc" in one, since a download adds its
    // bytes as they come.
    HubDigest digest;
    digest.Add("a", 1);
    digest.Add("bc", 2);
    EXPECT_EQ(digest.Hex(), "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace
} // namespace pathwend
