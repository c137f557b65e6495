/*
 * Fetches a repository's files through one libcurl handle. Text and File each clear the handle,
 * hang their own sink and callbacks on it and call Perform, which sets the shared options, runs
 * the transfer and turns curl's result into a HubError. A callback can stop curl only by its
 * return value, so it notes the cause in the sink first; the fetch looks there once Perform has
 * thrown and puts a more exact HubError in place of the general one. HubDigest stands apart and
 * uses neither curl nor the sinks.
 */
#include "speech/piper/HubClient.h"

#include <cerrno>
#include <cstring>
#include <curl/curl.h>
#include <mutex>
#include <openssl/evp.h>
#include <unistd.h>

#include "speech/TextShaping.h"

namespace pathwend {
namespace {

// curl_global_init has to run before the first handle is made; call_once keeps that to one run
// even when clients are built on several threads.
void StartCurl() {
    static std::once_flag started;
    std::call_once(started, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A file's bytes as they come, written where the file stands; see HubClient::File.
struct FileSink {
    CURL* curl;
    int fd;
    int64_t have;           // in the file before the transfer
    int64_t inFile;         // in the file now
    bool started = false;   // the answer's first bytes came
    int64_t rangeFrom = -1; // where the answer's Content-Range starts; -1: it has none
    // Set when the answer's first bytes belong neither at `have` nor at the start of the file.
    bool strayRange = false;
    int error = 0; // errno of a failed write
    const std::function<bool(int64_t)>* onBytes = nullptr;
};

struct TextSink {
    std::string text;
    size_t maxBytes;
    bool tooLong = false;
};

// curl takes a count other than size as a failed write and ends the transfer. With maxBytes 100
// and 90 bytes held, a piece of 20 is refused whole, and tooLong tells Text why Perform threw.
size_t TakeText(char* bytes, size_t, size_t size, void* user) {
    auto& sink = *static_cast<TextSink*>(user);
    if (sink.text.size() + size > sink.maxBytes) {
        sink.tooLong = true;
        return 0;
    }
    sink.text.append(bytes, size);
    return size;
}

// Every answer's headers pass here, those of the redirects too: each status line starts anew.
size_t TakeHeader(char* bytes, size_t, size_t size, void* user) {
    auto& sink = *static_cast<FileSink*>(user);
    const std::string line = LowerAscii(std::string_view(bytes, size));
    constexpr std::string_view range = "content-range: bytes ";
    // Without this a redirect's Content-Range could pass for that of the answer that carries the
    // file.
    if (line.starts_with("http/")) sink.rangeFrom = -1;
    // "content-range: bytes 500-999/1000" gives 500: the number ends at the dash. The copy in line
    // is null-terminated, which curl's header bytes need not be.
    if (line.starts_with(range)) sink.rangeFrom = std::strtoll(line.c_str() + range.size(), nullptr, 10);
    return size;
}

// Where the bytes go is settled at the first piece, when the status and headers of the final
// answer are known. With have = 500, a 206 that starts at 500 is appended, and a 200 replaces what
// is there.
size_t TakeFileBytes(char* bytes, size_t, size_t size, void* user) {
    auto& sink = *static_cast<FileSink*>(user);
    if (!sink.started) {
        sink.started = true;
        long status = 0;
        curl_easy_getinfo(sink.curl, CURLINFO_RESPONSE_CODE, &status);
        if (status == 206 && sink.rangeFrom == sink.have) {
            sink.inFile = sink.have;
        } else if (status == 200 || (status == 206 && sink.rangeFrom == 0)) { // the whole file: start over
            // Emptied first, so that no tail of the old bytes outlasts a shorter file.
            if (::ftruncate(sink.fd, 0) != 0) {
                sink.error = errno;
                return 0;
            }
            sink.inFile = 0;
        } else {
            sink.strayRange = true;
            return 0;
        }
    }
    // pwrite may take fewer bytes than it is given, so the rest is offered again. The offset is
    // inFile, so fd's own position plays no part.
    for (size_t written = 0; written < size;) {
        const ssize_t n = ::pwrite(sink.fd, bytes + written, size - written, sink.inFile);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno; it is counted as a full disk.
            sink.error = n < 0 ? errno : ENOSPC;
            return 0;
        }
        written += static_cast<size_t>(n);
        sink.inFile += n;
    }
    return size;
}

// A nonzero return makes curl end with CURLE_ABORTED_BY_CALLBACK, which Perform reports as
// Cancelled. The listener gets inFile and not curl's own counts, which leave out the bytes from an
// earlier download.
int TellBytes(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& sink = *static_cast<FileSink*>(user);
    return (*sink.onBytes)(sink.inFile) ? 0 : 1;
}

} // namespace

HubDigest::HubDigest() : context_(EVP_MD_CTX_new()) {
    if (!context_ || !EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), EVP_md5(), nullptr))
        throw std::runtime_error("MD5 digests cannot be taken here (OpenSSL has no MD5)");
}

HubDigest::~HubDigest() {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_));
}

void HubDigest::Add(const void* bytes, size_t size) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), bytes, size);
}

std::string HubDigest::Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), digest, &size);
    std::string hex;
    // Two digits a byte, the high half first: 0x3F becomes "3f".
    for (unsigned int i = 0; i < size; ++i) {
        constexpr char digits[] = "0123456789abcdef";
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

HubClient::HubClient(std::string endpoint, std::string repository)
    : endpoint_(std::move(endpoint)), repository_(std::move(repository)) {
    StartCurl();
    curl_ = curl_easy_init();
    if (!curl_)
        throw HubError(HubError::Kind::Unreachable,
                       "Could not reach " + endpoint_ + ": no connection can be made");
}

HubClient::~HubClient() {
    curl_easy_cleanup(curl_);
}

void HubClient::Perform(std::string_view path) {
    // Only HTTPS, or what the endpoint named (a mirror, a test's server), also where redirected.
    const char* schemes = endpoint_.starts_with("http://") ? "https,http" : "https";
    const std::string url = endpoint_ + "/" + repository_ + "/resolve/main/" + std::string(path);
    // Cleared so that a message from an earlier fetch is not reported for this one.
    error_[0] = 0;
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, error_);
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, schemes);
    curl_easy_setopt(curl_, CURLOPT_REDIR_PROTOCOLS_STR, schemes);
    curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl_, CURLOPT_MAXREDIRS, 10L);
    // An HTTP status of 400 or more fails the transfer, so an error page's text does not end up in
    // the file or the string.
    curl_easy_setopt(curl_, CURLOPT_FAILONERROR, 1L);
    // Keeps curl's timeouts from using signals, which do not go well with threads.
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, HubConnectSeconds);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, HubLowSpeedBytes);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, HubLowSpeedSeconds);
    curl_easy_setopt(curl_, CURLOPT_USERAGENT, "pathwend");
    const CURLcode result = curl_easy_perform(curl_);
    if (result == CURLE_OK) return;
    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    const std::string file(path);
    if (result == CURLE_ABORTED_BY_CALLBACK)
        throw HubError(HubError::Kind::Cancelled, "The download was cancelled");
    if (result == CURLE_HTTP_RETURNED_ERROR && status == 404)
        throw HubError(HubError::Kind::NotFound, "The model hub at " + endpoint_ + " has no file " + file);
    if (result == CURLE_HTTP_RETURNED_ERROR)
        throw HubError(HubError::Kind::Refused, "The model hub at " + endpoint_ + " answered HTTP " +
                                                    std::to_string(status) + " for " + file);
    // A write callback that stopped the transfer ends up here too; Text and File look at their
    // sinks to tell that from a lost connection.
    throw HubError(HubError::Kind::Unreachable,
                   "Could not reach " + endpoint_ + ": " + (error_[0] ? error_ : curl_easy_strerror(result)));
}

std::string HubClient::Text(std::string_view path, size_t maxBytes) {
    curl_easy_reset(curl_); // keeps the connection for the next fetch
    TextSink sink{{}, maxBytes};
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, TakeText);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &sink);
    try {
        Perform(path);
    } catch (const HubError&) {
        if (!sink.tooLong) throw;
        throw HubError(HubError::Kind::Refused, "The model hub's " + std::string(path) + " is larger than " +
                                                    std::to_string(maxBytes) + " bytes");
    }
    // A member of a local variable is not moved on return unless told to.
    return std::move(sink.text);
}

int64_t HubClient::File(std::string_view path, int fd, int64_t have,
                        const std::function<bool(int64_t inFile)>& onBytes) {
    // Also drops the callbacks of the fetch before, whose sink is gone by now.
    curl_easy_reset(curl_);
    FileSink sink{curl_, fd, have, have};
    sink.onBytes = &onBytes;
    const std::string range = std::to_string(have) + "-";
    // With nothing in the file yet, the whole of it is asked for and a plain 200 is expected.
    if (have > 0) curl_easy_setopt(curl_, CURLOPT_RANGE, range.c_str());
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, TakeFileBytes);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, TakeHeader);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &sink);
    curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, TellBytes);
    curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, &sink);
    // curl leaves the progress callback uncalled unless this is switched off.
    curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    try {
        Perform(path);
    } catch (const HubError&) {
        // A cause noted in the sink goes before Perform's error. With none noted, that error
        // already says what happened and is passed on.
        if (sink.error == ENOSPC || sink.error == EDQUOT)
            throw HubError(HubError::Kind::DiskFull, std::strerror(sink.error));
        if (sink.error) throw HubError(HubError::Kind::WriteFailed, std::strerror(sink.error));
        if (sink.strayRange)
            throw HubError(HubError::Kind::Refused, "The model hub at " + endpoint_ + " sent a part of " +
                                                        std::string(path) + " not asked for");
        throw;
    }
    return sink.inFile;
}

} // namespace pathwend
