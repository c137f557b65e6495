#pragma once
// A model hub on the loopback for the download's tests, HTTP/1.1 on 127.0.0.1 at a port the system
// chooses. It answers {endpoint}/rhasspy/piper-voices/resolve/main/PATH as the hub does, with a
// redirect to where the file is (/files/PATH), which sends the file, or the part of it from a
// "Range: bytes=N-" on, or 404 for a file it lacks. Its faults: a file cut off after some bytes,
// the connection then held open until the client goes (a stalled server), and Range ignored.
// It logs every request for a file. Everything stops with it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace pathwend::testing_hub {

class HubServer {
  public:
    struct Request {
        std::string path;  // in the repository
        std::string range; // the Range header; empty without one
        size_t bytesSent = 0;
    };

    HubServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) ||
            ::pipe2(stop_, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("The test hub cannot listen: ") + std::strerror(errno));
        port_ = ntohs(address.sin_port);
        accepting_ = std::thread([this] { Accept(); });
    }
    ~HubServer() {
        [[maybe_unused]] const ssize_t n = ::write(stop_[1], "x", 1);
        accepting_.join();
        for (std::thread& connection : connections_)
            connection.join();
        for (const int fd : {listener_, stop_[0], stop_[1]})
            ::close(fd);
    }
    HubServer(const HubServer&) = delete;
    HubServer& operator=(const HubServer&) = delete;

    std::string Endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void Put(const std::string& path, std::string body) {
        std::lock_guard lock(mutex_);
        files_[path] = std::move(body);
    }
    void Remove(const std::string& path) {
        std::lock_guard lock(mutex_);
        files_.erase(path);
    }
    // The file at path is sent up to bytes only, then nothing more until the client goes.
    void StallAfter(const std::string& path, size_t bytes) {
        std::lock_guard lock(mutex_);
        stalls_[path] = bytes;
    }
    void Unstall() {
        std::lock_guard lock(mutex_);
        stalls_.clear();
    }
    void IgnoreRanges() {
        std::lock_guard lock(mutex_);
        ignoreRanges_ = true;
    }
    std::vector<Request> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

  private:
    // Waits until fd can be read; false once the server stops.
    bool Readable(int fd) const {
        pollfd fds[] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0)
            if (errno != EINTR) return false;
        return !(fds[1].revents & POLLIN);
    }

    void Accept() {
        while (Readable(listener_)) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) connections_.emplace_back([this, fd] { Serve(fd); });
        }
    }

    static bool Send(int fd, std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }

    // One request a connection; the answer closes it.
    void Serve(int fd) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && Readable(fd)) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            head.append(buffer, static_cast<size_t>(n));
        }
        const size_t space = head.find(' ');
        const std::string target = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
        std::string range;
        if (const size_t at = head.find("\r\nRange: "); at != std::string::npos)
            range = head.substr(at + 9, head.find("\r\n", at + 9) - at - 9);
        constexpr std::string_view resolve = "/rhasspy/piper-voices/resolve/main/", files = "/files/";
        if (target.starts_with(resolve)) {
            Send(fd, "HTTP/1.1 302 Found\r\nLocation: /files/" + target.substr(resolve.size()) +
                         "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        } else if (target.starts_with(files)) {
            SendFile(fd, target.substr(files.size()), range);
        }
        ::close(fd);
    }

    void SendFile(int fd, const std::string& path, const std::string& range) {
        std::unique_lock lock(mutex_);
        const auto file = files_.find(path);
        if (file == files_.end()) {
            lock.unlock();
            Send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        const std::string body = file->second;
        const auto stall = stalls_.find(path);
        const size_t sendUpTo = stall == stalls_.end() ? body.size() : stall->second;
        size_t from = 0;
        if (range.starts_with("bytes=") && !ignoreRanges_) from = std::stoul(range.substr(6));
        const size_t log = requests_.size();
        requests_.push_back({path, range});
        lock.unlock();
        const std::string length = std::to_string(body.size() - from);
        Send(fd, from ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(from) + "-" +
                            std::to_string(body.size() - 1) + "/" + std::to_string(body.size()) +
                            "\r\nContent-Length: " + length + "\r\nConnection: close\r\n\r\n"
                      : "HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\nConnection: close\r\n\r\n");
        const size_t end = std::max(from, std::min(sendUpTo, body.size()));
        if (Send(fd, std::string_view(body).substr(from, end - from))) {
            lock.lock();
            requests_[log].bytesSent = end - from;
            lock.unlock();
        }
        char sink[256];
        if (end < body.size()) // stalled: held open until the client gives up
            while (Readable(fd) && ::recv(fd, sink, sizeof sink, 0) > 0) {
            }
    }

    int listener_ = -1;
    int stop_[2] = {-1, -1};
    int port_ = 0;
    std::thread accepting_;
    std::vector<std::thread> connections_; // touched by the accepting thread only, then joined
    mutable std::mutex mutex_;
    std::map<std::string, std::string> files_;
    std::map<std::string, size_t> stalls_;
    bool ignoreRanges_ = false;
    std::vector<Request> requests_;
};

} // namespace pathwend::testing_hub
