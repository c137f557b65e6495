// Piper's voice shop against a model hub on the loopback (HubServer.h) that has one known voice,
// en_US-john-medium, whose model is 300 kB: what it offers with and without the network, the
// progress of a download, a download cut off and taken up again, and the faults that install
// nothing.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "speech/VoiceFiles.h"
#include "speech/piper/HubClient.h"
#include "speech/piper/PiperVoices.h"
#include "speech/piper/VoiceDownload.h"
#include "tests/speech/piper/HubServer.h"

namespace pathwend {
namespace {

namespace fs = std::filesystem;
using testing_hub::HubServer;

// The constants down to Total are built in the order they stand in, each from earlier ones. Moving
// one above a string it uses would read that string before it is constructed.
const std::string Voice = "en_US-john-medium";
const std::string ModelPath = "en/en_US/john/medium/" + Voice + ".onnx";
const std::string ConfigPath = ModelPath + ".json";

// The state starts from a fixed number and wraps at 32 bits, so the bytes are the same in every
// run. The wrong-byte case below writes an 'x' at offset 5000 and needs a different byte to be
// there, which a change to this sequence could upset.
std::string Noise(size_t size) {
    std::string bytes(size, '\0');
    uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1664525 + 1013904223;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

const std::string Model = Noise(300'000);
const std::string Config = R"({"audio": {"sample_rate": 22050}, "espeak": {"voice": "en-us"}})";
// 300,000 bytes of model and 63 of configuration: 300,063.
const int64_t Total = static_cast<int64_t>(Model.size() + Config.size());

std::string Md5(std::string_view bytes) {
    HubDigest digest;
    digest.Add(bytes.data(), bytes.size());
    return digest.Hex();
}

// Size and digest are worked out from the body, so the list agrees with what Reset() puts on the
// hub. A test that later puts another body leaves the list as it was, and so makes a mismatch.
std::string Entry(const std::string& path, const std::string& body) {
    return "\"" + path + "\": {\"size_bytes\": " + std::to_string(body.size()) + ", \"md5_digest\": \"" +
           Md5(body) + "\"}";
}

// The hub's list: john with its model card, ljspeech whose card the hub lacks; no cori.
std::string Catalog() {
    const std::string lj = "en/en_US/ljspeech/medium/en_US-ljspeech-medium";
    // The card's size and digest are those of "card", not of the text Reset() serves. The licence
    // is still expected from it, so a card is not held to its entry.
    return "{\"" + Voice + "\": {\"files\": {" + Entry(ModelPath, Model) + ", " + Entry(ConfigPath, Config) +
           ", " + Entry("en/en_US/john/medium/MODEL_CARD", "card") + "}, \"quality\": \"medium\"},\n" +
           "\"en_US-ljspeech-medium\": {\"files\": {" + Entry(lj + ".onnx", "m") + ", " +
           Entry(lj + ".onnx.json", "c") + ", " + Entry("en/en_US/ljspeech/medium/MODEL_CARD", "card") +
           "}}}";
}

// A file that cannot be opened reads as empty, so a missing file fails the comparison instead of
// throwing.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// What a get() throws; empty when it throws nothing.
std::string Refusal(std::string_view name, const DownloadProgress& progress = {}) {
    // Only a std::runtime_error becomes a message; an exception of another kind goes through and
    // fails the test.
    try {
        PiperShop().get(name, progress);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

class VoiceDownload : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the name it chose over the X's, so this must be an array of its own and
        // not a pointer to a literal.
        char dir[] = "/tmp/pathwend-download-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        scratch_ = dir;
        SetVoiceFiles({Voices().string(), ""});
        Reset();
    }
    // An empty voice folder and the hub as it was.
    void Reset() {
        // The folder itself goes and is not made again here, so a download has to create it. The
        // hub's log and its stalls are not reset.
        fs::remove_all(Voices());
        ::setenv("HF_ENDPOINT", hub_.Endpoint().c_str(), 1);
        hub_.Put("voices.json", Catalog());
        hub_.Put(ModelPath, Model);
        hub_.Put(ConfigPath, Config);
        hub_.Put("en/en_US/john/medium/MODEL_CARD", "# Model card for john (medium)\n\n* License: CC0 1.0\n");
    }
    void TearDown() override {
        ::unsetenv("HF_ENDPOINT");
        SetVoiceFiles({});
        fs::remove_all(scratch_);
    }

    fs::path Voices() const { return scratch_ / "voices"; }
    std::vector<std::string> FilesInVoices() const {
        std::vector<std::string> names;
        std::error_code error;
        // With the error code, a folder that does not exist gives an empty list, not an exception.
        // The names are sorted because a directory has no set order.
        for (fs::directory_iterator it(Voices(), error), end; !error && it != end; it.increment(error))
            names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The hub logs a request once it has found the file, so redirects and 404 answers are not
    // counted.
    size_t RequestsFor(const std::string& path) const {
        size_t count = 0;
        for (const HubServer::Request& request : hub_.Requests())
            count += request.path == path;
        return count;
    }

    HubServer hub_;
    fs::path scratch_;
};

TEST_F(VoiceDownload, OffersTheKnownVoicesAndAsksTheHubOnlyWhenTold) {
    std::vector<std::string> names;
    for (const OfferedVoice& voice : PiperShop().offered(false)) {
        names.push_back(voice.name);
        EXPECT_EQ(voice.bytes, 0) << voice.name;
        EXPECT_FALSE(voice.installed) << voice.name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"piper:en_US-ljspeech-medium", "piper:en_US-john-medium",
                                               "piper:en_GB-cori-high"}));
    EXPECT_TRUE(hub_.Requests().empty());

    // The order is that of the names above: 0 is ljspeech, 1 john, 2 cori. A missing card or a
    // voice the hub lacks leaves a field blank and does not fail the whole offer.
    const std::vector<OfferedVoice> asked = PiperShop().offered(true);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1].bytes, Total);
    EXPECT_EQ(asked[1].licence, "CC0 1.0");
    EXPECT_EQ(asked[1].language, "English (United States)");
    EXPECT_EQ(asked[1].sex, "male");
    EXPECT_EQ(asked[0].licence, ""); // its model card is missing: not known
    EXPECT_EQ(asked[2].bytes, 0);    // not on this hub

    ::setenv("HF_ENDPOINT", "http://127.0.0.1:1", 1); // nothing listens there
    EXPECT_EQ(PiperShop().offered(false).size(), 3u);
    try {
        PiperShop().offered(true);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        // Only the start is compared, as the reason that follows is the network's own wording.
        EXPECT_TRUE(std::string(error.what()).starts_with("Could not reach http://127.0.0.1:1: "))
            << error.what();
    }
}

TEST_F(VoiceDownload, ProgressRunsUpToTheTotalAndTheVoiceIsInstalledWhole) {
    std::vector<int64_t> told;
    EXPECT_EQ(Refusal("piper:en_US-john-medium",
                      [&](int64_t done, int64_t total) {
                          EXPECT_EQ(total, Total);
                          told.push_back(done);
                          return true;
                      }),
              "");
    ASSERT_FALSE(told.empty());
    // One count runs over both files: it may repeat a value but never falls back when the second
    // file begins.
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), Total);
    EXPECT_EQ(FilesInVoices(), (std::vector<std::string>{Voice + ".onnx", Voice + ".onnx.json"}));
    EXPECT_EQ(Read(Voices() / (Voice + ".onnx")), Model);
    EXPECT_EQ(Read(Voices() / (Voice + ".onnx.json")), Config);
    EXPECT_TRUE(PiperShop().offered(false)[1].installed);
}

// A download cancelled while the server stalls keeps what came; the next one asks for the rest,
// and starts over where the server sends the whole file instead.
class CutOffDownload : public VoiceDownload, public testing::WithParamInterface<bool> {};

TEST_P(CutOffDownload, GoesOnFromItsPart) {
    const bool serverIgnoresRange = GetParam();
    constexpr size_t Came = 100'000;
    // The stall makes the part's size exact: the hub sends no byte past 100,000, however late the
    // cancel comes.
    hub_.StallAfter(ModelPath, Came);
    // The configuration comes first, 63 bytes, then the model. The callback lets the download go
    // on until done reaches 100,063, when all that the hub will send has arrived, and then returns
    // false, which cancels it.
    const std::string cancelled = Refusal(
        Voice, [&](int64_t done, int64_t) { return done < static_cast<int64_t>(Config.size() + Came); });
    EXPECT_NE(cancelled.find("was cancelled"), std::string::npos) << cancelled;
    // The configuration is complete but still a ".part": neither file gets its final name before
    // both are whole.
    EXPECT_EQ(FilesInVoices(), (std::vector<std::string>{Voice + ".onnx.json.part", Voice + ".onnx.part"}));
    EXPECT_EQ(fs::file_size(Voices() / (Voice + ".onnx.part")), Came);

    hub_.Unstall();
    if (serverIgnoresRange) hub_.IgnoreRanges();
    EXPECT_EQ(Refusal(Voice), "");
    EXPECT_EQ(Read(Voices() / (Voice + ".onnx")), Model);
    EXPECT_EQ(FilesInVoices(), (std::vector<std::string>{Voice + ".onnx", Voice + ".onnx.json"}));
    // Requests() returns a copy of the log that dies with this statement, so the entry is copied,
    // not held by reference.
    const HubServer::Request last = hub_.Requests().back();
    EXPECT_EQ(last.path, ModelPath);
    EXPECT_EQ(last.range, "bytes=100000-");
    // The client asks for the range in both runs. Honoured, it brings the remaining 200,000 bytes;
    // ignored, all 300,000 come again and must replace the part, not be added to it.
    EXPECT_EQ(last.bytesSent, serverIgnoresRange ? Model.size() : Model.size() - Came);
    EXPECT_EQ(RequestsFor(ConfigPath), 1u); // its part was whole already
}

// Bool() runs the test with false and true; the lambda gives each run a readable name in place of
// its index.
INSTANTIATE_TEST_SUITE_P(Server, CutOffDownload, testing::Bool(),
                         [](const auto& info) { return info.param ? "IgnoringRange" : "HonouringRange"; });

TEST_F(VoiceDownload, AFaultInstallsNothingAndSaysWhat) {
    const std::string endpoint = hub_.Endpoint();
    // The files left follow from the order of the download: a fault in the model comes after the
    // configuration, whose part stays for the next try. The damaged model's part is removed, as
    // going on from it would keep the wrong byte.
    const struct {
        const char* fault;
        std::function<void()> make;
        std::string voice, message;
        std::vector<std::string> left; // the files left in the voice folder
    } cases[] = {
        {"a wrong byte",
         [&] { hub_.Put(ModelPath, Model.substr(0, 5000) + 'x' + Model.substr(5001)); },
         Voice,
         "The download of en_US-john-medium was damaged (its digest does not match); nothing was installed.",
         {Voice + ".onnx.json.part"}},
        {"a voice the hub lacks",
         [] {},
         "piper:en_GB-cori-high",
         "The model hub has no voice en_GB-cori-high.",
         {}},
        {"a file the hub lacks",
         [&] { hub_.Remove(ModelPath); },
         Voice,
         "The model hub has no voice en_US-john-medium (The model hub at " + endpoint + " has no file " +
             ModelPath + ").",
         {Voice + ".onnx.json.part"}},
        {"no list",
         [&] { hub_.Remove("voices.json"); },
         Voice,
         "The model hub at " + endpoint + " has no list of Piper voices.",
         {}},
        {"no hub",
         [] { ::setenv("HF_ENDPOINT", "http://127.0.0.1:1", 1); },
         Voice,
         "Could not reach http://127.0.0.1:1: ",
         {}},
        {"a name that is no file name",
         [] {},
         "piper:../en_US-john-medium",
         "There is no Piper voice named piper:../en_US-john-medium.",
         {}},
    };
    for (const auto& c : cases) {
        // Reset() must come before the fault, or it would undo it. It also brings back the files,
        // list and endpoint that the case before had changed.
        Reset();
        c.make();
        const std::string message = Refusal(c.voice);
        EXPECT_TRUE(message.starts_with(c.message)) << c.fault << ": " << message;
        EXPECT_EQ(FilesInVoices(), c.left) << c.fault;
    }
}

TEST_F(VoiceDownload, AFullDiskLeavesNothingHalfWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small disk takes root";
    fs::create_directories(Voices());
    // The 64 kB disk has room for the configuration but not for the 300 kB model, so it fills up
    // partway through the download.
    if (::mount("tmpfs", Voices().c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no small disk to be had: " << std::strerror(errno);
    // The pointer serves as a guard: its deleter unmounts the disk when the test's body ends, also
    // after a failure, and so before TearDown() removes the folder. MNT_DETACH lets the unmount
    // succeed even while a file there is open.
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> unmount(
        new fs::path(Voices()), [](const fs::path* path) {
            ::umount2(path->c_str(), MNT_DETACH);
            delete path;
        });
    const std::string message = Refusal(Voice);
    EXPECT_EQ(message, "The disk is full: the voice en_US-john-medium needs " + FileSizeText(Total) + " in " +
                           Voices().string() + "; nothing was installed.")
        << message;
    // Looked at while the small disk is still mounted. Here even the configuration's part must be
    // gone, unlike after the faults above, so that the full disk gets its space back.
    EXPECT_EQ(FilesInVoices(), std::vector<std::string>{});
}

} // namespace
} // namespace pathwend
