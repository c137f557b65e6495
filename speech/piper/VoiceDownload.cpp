#include "speech/piper/VoiceDownload.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "speech/TextShaping.h"
#include "speech/VoiceFiles.h"
#include "speech/piper/HubClient.h"
#include "speech/piper/PiperVoices.h"
#include "speech/piper/VoiceCatalog.h"

namespace pathwend {
namespace {

// The hub's list is some 300 kB and grows with each voice; a model card is a page of text.
constexpr size_t MaxCatalogBytes = 64 << 20;
constexpr size_t MaxCardBytes = 64 << 10;

using HubCatalog = std::map<std::string, HubVoice, std::less<>>;

HubCatalog FetchCatalog(HubClient& hub) {
    try {
        return ParseHubCatalog(hub.Text(HubCatalogPath, MaxCatalogBytes));
    } catch (const HubError& error) {
        if (error.kind() != HubError::Kind::NotFound) throw;
        throw std::runtime_error("The model hub at " + hub.Endpoint() + " has no list of Piper voices.");
    }
}

// The hub's name of a voice asked for as "piper:NAME" or NAME: a known voice as the hub spells it,
// any other as given. Throws std::runtime_error when it cannot be a file name.
std::string HubName(std::string_view asked) {
    std::string_view name = asked;
    if (LowerAscii(name.substr(0, PiperPrefix.size())) == PiperPrefix) name.remove_prefix(PiperPrefix.size());
    if (const PiperKnownVoice* known = FindPiperKnownVoice(name)) return std::string(known->voice.name);
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    });
    if (name.empty() || name.size() > 200 || name.front() == '.' || !plain)
        throw std::runtime_error("There is no Piper voice named " + std::string(asked) + ".");
    return std::string(name);
}

std::vector<OfferedVoice> Offered(bool askNetwork) {
    const std::vector<std::string> installed = InstalledPiperVoices(VoiceFolder());
    std::vector<OfferedVoice> voices;
    for (const PiperKnownVoice& known : PiperKnownVoices()) {
        OfferedVoice& voice = voices.emplace_back();
        voice.name = std::string(PiperPrefix) + std::string(known.voice.name);
        voice.label = known.voice.label;
        voice.language = known.language;
        voice.sex = known.voice.sex;
        voice.quality = known.quality;
        voice.installed = std::find(installed.begin(), installed.end(), known.voice.name) != installed.end();
    }
    if (!askNetwork) return voices;
    HubClient hub(HubEndpoint(), std::string(PiperHubRepository));
    const HubCatalog catalog = FetchCatalog(hub);
    for (OfferedVoice& voice : voices) {
        const auto found = catalog.find(HubName(voice.name));
        if (found == catalog.end()) continue;
        voice.bytes = found->second.model.bytes + found->second.config.bytes;
        if (found->second.cardPath.empty()) continue;
        try {
            voice.licence = LicenceOfCard(hub.Text(found->second.cardPath, MaxCardBytes));
        } catch (const HubError&) {
            // no card, or none to be had now: the licence is not known
        }
    }
    return voices;
}

// The disk filled up while a file of the voice was written.
class DiskFull : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A file of the voice on its way in, TARGET.part, locked while this program writes it.
class PartFile {
  public:
    PartFile(std::string target, const std::string& voice)
        : target_(std::move(target)), part_(target_ + ".part") {
        fd_ = ::open(part_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) throw std::runtime_error("Cannot write " + part_ + ": " + std::strerror(errno) + ".");
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(std::exchange(fd_, -1));
            throw std::runtime_error("The voice " + voice +
                                     " is being downloaded by another program already.");
        }
    }
    PartFile(PartFile&& other) noexcept
        : target_(std::move(other.target_)), part_(std::move(other.part_)),
          fd_(std::exchange(other.fd_, -1)) {}
    PartFile& operator=(PartFile&& other) noexcept {
        std::swap(target_, other.target_);
        std::swap(part_, other.part_);
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~PartFile() {
        if (fd_ >= 0) ::close(fd_);
    }

    int Fd() const { return fd_; }
    int64_t Size() const {
        struct stat info {};
        return ::fstat(fd_, &info) == 0 ? info.st_size : 0;
    }
    void Remove() const { ::unlink(part_.c_str()); }
    // On the disk under its own name; throws std::runtime_error when it cannot be.
    void Install() const {
        if (::fsync(fd_) != 0 || ::rename(part_.c_str(), target_.c_str()) != 0)
            throw std::runtime_error("Cannot install " + target_ + ": " + std::strerror(errno) + ".");
    }

  private:
    std::string target_, part_;
    int fd_ = -1;
};

// The digest of what fd holds; empty when it cannot be read.
std::string DigestOf(int fd) {
    HubDigest digest;
    std::vector<char> buffer(1 << 20);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {};
        if (n == 0) return digest.Hex();
        digest.Add(buffer.data(), static_cast<size_t>(n));
        at += n;
    }
}

// A file of the hub's list already in place under its own name, whole.
bool InPlace(const std::string& target, const HubFile& file) {
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    const bool whole = ::fstat(fd, &info) == 0 && info.st_size == file.bytes && DigestOf(fd) == file.md5;
    ::close(fd);
    return whole;
}

// One download of a voice: its files one after the other, told as one count of bytes.
class VoiceFetch {
  public:
    VoiceFetch(HubClient& hub, std::string name, std::string folder, int64_t total,
               const DownloadProgress& progress)
        : hub_(hub), name_(std::move(name)), folder_(std::move(folder)), total_(total), progress_(progress) {}

    // Fetches file into TARGET.part, bytesBefore counted before it, and checks it; nullopt when it
    // is in place already. Throws std::runtime_error (DiskFull for a full disk) and then keeps
    // the part only where the download may go on from it.
    std::optional<PartFile> Fetch(const HubFile& file, const std::string& target, int64_t bytesBefore) {
        if (InPlace(target, file)) {
            Tell(bytesBefore + file.bytes);
            return std::nullopt;
        }
        PartFile part(target, name_);
        int64_t have = part.Size();
        if (have > file.bytes && ::ftruncate(part.Fd(), 0) == 0) have = 0;
        try {
            if (have < file.bytes)
                hub_.File(file.path, part.Fd(), have,
                          [&](int64_t inFile) { return Tell(bytesBefore + inFile); });
        } catch (const HubError& error) {
            Refuse(error, part);
        }
        if (part.Size() != file.bytes || DigestOf(part.Fd()) != file.md5) {
            part.Remove();
            throw std::runtime_error("The download of " + name_ +
                                     " was damaged (its digest does not match); nothing was installed.");
        }
        return part;
    }

  private:
    bool Tell(int64_t done) { return !progress_ || progress_(done, total_); }

    [[noreturn]] void Refuse(const HubError& error, const PartFile& part) {
        using Kind = HubError::Kind;
        switch (error.kind()) {
        case Kind::Cancelled:
            throw std::runtime_error(
                "The download of " + name_ +
                " was cancelled; what came is kept, and the next download goes on from there.");
        case Kind::NotFound:
            part.Remove();
            throw std::runtime_error("The model hub has no voice " + name_ + " (" + error.what() + ").");
        case Kind::DiskFull:
            part.Remove();
            throw DiskFull("The disk is full: the voice " + name_ + " needs " + FileSizeText(total_) +
                           " in " + folder_ + "; nothing was installed.");
        case Kind::WriteFailed:
            part.Remove();
            throw std::runtime_error("The voice " + name_ + " cannot be written into " + folder_ + ": " +
                                     error.what() + "; nothing was installed.");
        case Kind::Unreachable:
        case Kind::Refused:
            break;
        }
        throw std::runtime_error(std::string(error.what()) + ".");
    }

    HubClient& hub_;
    const std::string name_, folder_;
    const int64_t total_;
    const DownloadProgress& progress_;
};

void Get(std::string_view asked, const DownloadProgress& progress) {
    const std::string name = HubName(asked);
    HubClient hub(HubEndpoint(), std::string(PiperHubRepository));
    const HubCatalog catalog = FetchCatalog(hub);
    const auto found = catalog.find(name);
    if (found == catalog.end()) throw std::runtime_error("The model hub has no voice " + name + ".");
    const HubVoice& voice = found->second;
    const std::string folder = VoiceFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        throw std::runtime_error("The voice folder " + folder + " cannot be made: " + error.message() + ".");
    const int64_t total = voice.config.bytes + voice.model.bytes;
    VoiceFetch fetch(hub, name, folder, total, progress);
    std::optional<PartFile> config, model;
    try {
        config = fetch.Fetch(voice.config, PiperConfigPath(folder, name), 0);
        model = fetch.Fetch(voice.model, PiperModelPath(folder, name), voice.config.bytes);
    } catch (const DiskFull&) {
        if (config) config->Remove(); // the room it takes is wanted
        throw;
    }
    // The configuration last: only with it does the voice count as installed.
    if (model) model->Install();
    if (config) config->Install();
    if (progress) progress(total, total);
}

} // namespace

const VoiceShop& PiperShop() {
    static const VoiceShop shop{Offered, Get};
    return shop;
}

} // namespace pathwend
