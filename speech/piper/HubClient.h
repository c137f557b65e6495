#pragma once
// The model hub as the voice download talks to it: the files of one repository at its main
// revision, {endpoint}/{repository}/resolve/main/{path}, over HTTPS (or the scheme of the endpoint
// given, a test's http://127.0.0.1:PORT), following the hub's redirects. A dead or stalled server
// is given up on: a connection must be made within HubConnectSeconds, and a transfer that stays
// below HubLowSpeedBytes a second for HubLowSpeedSeconds ends.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

typedef void CURL;

namespace pathwend {

inline constexpr long HubConnectSeconds = 30;
inline constexpr long HubLowSpeedBytes = 1024;
inline constexpr long HubLowSpeedSeconds = 30;

// Why a fetch failed; what() is a sentence for the listener.
class HubError : public std::runtime_error {
  public:
    enum class Kind {
        Unreachable, // no connection, or it broke off or stalled: "Could not reach ENDPOINT: …"
        NotFound,    // HTTP 404
        Refused,     // another HTTP error, or an answer that makes no sense
        DiskFull,    // the file could not be written: no space left (ENOSPC, EDQUOT)
        WriteFailed, // the file could not be written otherwise
        Cancelled,   // the caller's onBytes returned false
    };
    HubError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

// The MD5 digest the hub's list gives its files by, taken piece by piece.
class HubDigest {
  public:
    HubDigest();
    ~HubDigest();
    HubDigest(const HubDigest&) = delete;
    HubDigest& operator=(const HubDigest&) = delete;
    void Add(const void* bytes, size_t size);
    std::string Hex(); // 32 lowercase hexadecimal digits; ends the digest
  private:
    void* context_;
};

// One connection's worth of fetches from one repository of the hub; not for two threads at once.
class HubClient {
  public:
    // endpoint: "https://huggingface.co" (HubEndpoint()); repository: "rhasspy/piper-voices".
    HubClient(std::string endpoint, std::string repository);
    ~HubClient();
    HubClient(const HubClient&) = delete;
    HubClient& operator=(const HubClient&) = delete;

    // The file at path as text. Throws HubError; Refused when it is longer than maxBytes.
    std::string Text(std::string_view path, size_t maxBytes);

    // Fetches the file at path into fd, which holds its first `have` bytes already (a download
    // that was cut off): only the rest is asked for, and where the server sends the whole file
    // instead, fd is written from its start. onBytes is told the bytes in fd as they come, and
    // at least once a second while none come; it returns false to cancel. Returns the bytes in
    // fd at the end. Throws HubError; fd then holds what had come.
    int64_t File(std::string_view path, int fd, int64_t have,
                 const std::function<bool(int64_t inFile)>& onBytes);

    const std::string& Endpoint() const { return endpoint_; }

  private:
    // Runs the transfer set up on curl_; throws HubError naming path when it fails.
    void Perform(std::string_view path);

    std::string endpoint_, repository_;
    CURL* curl_;
    char error_[256] = {};
};

} // namespace pathwend
