/*
 * Asks, within one time limit, whether the session bus answers and then whether the accessibility
 * bus behind it does, speaking just enough D-Bus over a non-blocking socket. ProbeBuses welcomes
 * one BusLink to the session bus, asks it for the other bus's address and welcomes a second link
 * there. A link must be welcomed before it is asked anything: Connect, the authentication lines,
 * then Hello. MethodCall builds the requests; what comes back gathers in one buffer per link, from
 * which Line and ReplyTo cut whole lines and messages. Both links share the deadline and the wake
 * descriptor, which Wait watches.
 */
#include "window/mpris/BusProbe.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace pathwend {
namespace {

using Clock = std::chrono::steady_clock;

// The few pieces of the D-Bus wire format a welcome and a question with one string need: messages
// are written little-endian; replies are read in either byte order.
class MessageWriter {
  public:
    // Counts from the start of this writer's own buffer, so a piece written apart must later land
    // on a multiple of 8. With 13 bytes written, Align(8) adds 3.
    void Align(size_t n) {
        while (bytes_.size() % n)
            bytes_.push_back('\0');
    }
    void Byte(char c) { bytes_.push_back(c); }
    void Uint32(uint32_t value) {
        Align(4);
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    // The length leaves out the closing zero byte: "Hello" takes 4 + 5 + 1 = 10 bytes.
    void String(std::string_view text) {
        Uint32(static_cast<uint32_t>(text.size()));
        bytes_ += text;
        bytes_.push_back('\0');
    }
    void Signature(std::string_view text) {
        bytes_.push_back(static_cast<char>(text.size()));
        bytes_ += text;
        bytes_.push_back('\0');
    }
    // A header field: its code and a variant of one basic type ('o', 's' or 'g').
    void Field(char code, char type, std::string_view value) {
        // Each field is a struct, which D-Bus starts on a multiple of 8. The padding goes before a
        // field, so none follows the last one.
        Align(8);
        Byte(code);
        Signature(std::string_view(&type, 1));
        if (type == 'g')
            Signature(value);
        else
            String(value);
    }
    const std::string& Bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

// An empty argument means a call without arguments, not one with an empty string. The serial must
// not be 0, which ReplySerial returns for a message that answers nothing.
std::string MethodCall(uint32_t serial, std::string_view destination, std::string_view path,
                       std::string_view interface, std::string_view member, std::string_view argument = {}) {
    MessageWriter fields; // starts at offset 16 of the message: the same alignment as 0
    fields.Field(1, 'o', path);
    fields.Field(6, 's', destination);
    fields.Field(2, 's', interface);
    fields.Field(3, 's', member);
    MessageWriter body;
    if (!argument.empty()) {
        // Tells the bus that the body holds one string; signature and body go together, both or
        // neither.
        fields.Field(8, 'g', "s");
        body.String(argument);
    }
    MessageWriter message;
    message.Byte('l');
    message.Byte(1);   // a method call
    message.Byte(0x2); // no auto-start: nothing is launched to answer
    message.Byte(1);   // protocol version
    message.Uint32(static_cast<uint32_t>(body.Bytes().size()));
    message.Uint32(serial);
    // Stops at the last field: the padding added below is not counted, and ReplyTo works out the
    // same gap when it reads.
    message.Uint32(static_cast<uint32_t>(fields.Bytes().size()));
    std::string bytes = message.Bytes() + fields.Bytes();
    // The body must start on a multiple of 8: a header of 130 bytes grows to 136, one of 136
    // stays. This also keeps the offsets counted in the separate body writer right.
    bytes.resize((bytes.size() + 7) / 8 * 8, '\0');
    return bytes + body.Bytes();
}

struct Reply {
    bool error = true;
    bool littleEndian = true;
    std::string body;
};

// Takes the most significant byte first: 05 00 00 00 in little-endian and 00 00 00 05 in
// big-endian both give 5. The caller must have checked that four bytes are there.
uint32_t ReadUint32(std::string_view bytes, size_t at, bool littleEndian) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<uint8_t>(bytes[at + static_cast<size_t>(littleEndian ? 3 - i : i)]);
        value = value << 8 | byte;
    }
    return value;
}

// The REPLY_SERIAL field of a message's header fields [16, end), or 0 when it has none.
uint32_t ReplySerial(std::string_view message, size_t end, bool littleEndian) {
    size_t at = 16;
    // Alignment counts from the start of the message, which is why the whole of it is passed in:
    // for n = 8, 30 becomes 32 and 32 stays.
    const auto align = [&at](size_t n) { at = (at + n - 1) / n * n; };
    while (true) {
        align(8);
        if (at + 3 > end) return 0;
        const char code = message[at];
        const size_t signatureLength = static_cast<uint8_t>(message[at + 1]);
        if (signatureLength != 1 || at + 4 > end) return 0;
        const char type = message[at + 2];
        at += 4;
        switch (type) {
        case 'y':
            at += 1;
            break;
        case 'u':
        case 'i':
        case 'b':
            align(4);
            if (at + 4 > end) return 0;
            // If the first field is the one sought, its code is at 16, its signature at 17 to 19
            // and the serial at 20 to 23.
            if (code == 5) return ReadUint32(message, at, littleEndian);
            at += 4;
            break;
        case 's':
        case 'o':
            align(4);
            if (at + 4 > end) return 0;
            // Steps over length, text and closing zero: five characters at 20 move on to 30, and
            // the next field starts at 32. A length that runs past end is caught at the top of the
            // loop.
            at += 4 + size_t{ReadUint32(message, at, littleEndian)} + 1;
            break;
        case 'g':
            if (at >= end) return 0;
            at += 1 + size_t{static_cast<uint8_t>(message[at])} + 1;
            break;
        default:
            return 0; // not in a bus's replies; the rest cannot be read without it
        }
    }
}

// One connection to a bus, every wait bounded by the deadline and cut short by wakeFd.
class BusLink {
  public:
    // The deadline is a point in time, not a duration, so that several links and calls can share
    // one limit. A negative wakeFd means there is nothing to watch.
    BusLink(Clock::time_point deadline, int wakeFd) : deadline_(deadline), wakeFd_(wakeFd) {}
    ~BusLink() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The destructor closes fd_; a copy would close it a second time.
    BusLink(const BusLink&) = delete;
    BusLink& operator=(const BusLink&) = delete;

    bool interrupted() const { return interrupted_; }

    // Connects to the first unix socket of address, authenticates and says Hello. True once the
    // bus has answered the Hello; also true, untried, for an address of another transport.
    bool Welcomed(const std::string& address) {
        bool other = false;
        if (!Connect(address, other)) return other;
        const std::string uid = std::to_string(::getuid());
        std::string hex;
        // EXTERNAL takes the user id as the hex of its decimal digits: 1000 is sent as 31303030.
        for (const char c : uid) {
            constexpr char digits[] = "0123456789abcdef";
            hex += digits[(c >> 4) & 0xF];
            hex += digits[c & 0xF];
        }
        // The protocol opens with a single zero byte. It is made as a std::string because a
        // literal beginning with one would be taken as empty.
        if (!Send(std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n")) return false;
        const std::optional<std::string> answer = Line();
        if (!answer || answer->rfind("OK ", 0) != 0) return false;
        // After BEGIN the stream turns from text lines to messages, so Hello can go in the same
        // send. It has to be the first message on a connection.
        if (!Send("BEGIN\r\n" + MethodCall(1, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", "Hello")))
            return false;
        const std::optional<Reply> reply = ReplyTo(1);
        return reply && !reply->error;
    }

    // Sends a method call and waits for its reply.
    std::optional<Reply> Call(uint32_t serial, std::string_view destination, std::string_view path,
                              std::string_view interface, std::string_view member,
                              std::string_view argument = {}) {
        if (!Send(MethodCall(serial, destination, path, interface, member, argument))) return std::nullopt;
        return ReplyTo(serial);
    }

  private:
    // Unescapes the %xx of an address value.
    static std::string Unescaped(std::string_view value) {
        const auto hexDigit = [](char c) {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        std::string result;
        for (size_t i = 0; i < value.size(); ++i) {
            // An escape needs two hex digits after the percent sign, else the sign is copied as it
            // stands: "%2Ftmp" gives "/tmp", "50%" stays "50%".
            const int high = i + 2 < value.size() && value[i] == '%' ? hexDigit(value[i + 1]) : -1;
            const int low = high >= 0 ? hexDigit(value[i + 2]) : -1;
            if (low < 0) {
                result += value[i];
                continue;
            }
            result += static_cast<char>(high * 16 + low);
            i += 2;
        }
        return result;
    }

    // Tries the entries between semicolons in order and keeps the first socket that accepts.
    // otherTransport is set but never cleared, so the caller starts it at false; it matters only
    // when the result is false.
    bool Connect(const std::string& address, bool& otherTransport) {
        std::string_view rest = address;
        while (!rest.empty()) {
            const size_t end = rest.find(';');
            const std::string_view entry = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
            if (entry.rfind("unix:", 0) != 0) {
                if (!entry.empty()) otherTransport = true;
                continue;
            }
            sockaddr_un socketAddress{};
            socketAddress.sun_family = AF_UNIX;
            socklen_t length = 0;
            for (std::string_view keys = entry.substr(5); !keys.empty();) {
                const size_t comma = keys.find(',');
                const std::string_view pair = keys.substr(0, comma);
                keys = comma == std::string_view::npos ? std::string_view{} : keys.substr(comma + 1);
                const bool abstract = pair.rfind("abstract=", 0) == 0;
                if (!abstract && pair.rfind("path=", 0) != 0) continue;
                const std::string name = Unescaped(pair.substr(pair.find('=') + 1));
                if (name.size() + 1 >= sizeof socketAddress.sun_path) continue;
                // An abstract name follows a zero byte, already there in the zeroed structure, and
                // ends where length says, so length has to count that byte too.
                std::memcpy(socketAddress.sun_path + (abstract ? 1 : 0), name.data(), name.size());
                length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() +
                                                (abstract ? 1 : 0));
            }
            if (length == 0) {
                otherTransport = true; // a unix address of a kind not read here
                continue;
            }
            fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd_ < 0) return false;
            if (::connect(fd_, reinterpret_cast<const sockaddr*>(&socketAddress), length) == 0) return true;
            ::close(fd_);
            fd_ = -1;
        }
        return false;
    }

    // Waits until fd_ is ready for events; false at the deadline or once wakeFd is readable.
    bool Wait(short events) {
        while (true) {
            // Rounded up, so that 0.3 ms left still polls for 1 ms. Worked out afresh on each
            // turn, so an interrupted poll does not lengthen the limit.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
            if (left <= 0) return false;
            pollfd fds[2] = {{fd_, events, 0}, {wakeFd_, POLLIN, 0}};
            const int ready = ::poll(fds, wakeFd_ >= 0 ? 2 : 1, static_cast<int>(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) return false;
            // Looked at before the socket, so a wake wins over data that is ready. The descriptor
            // is polled but not read here, and stays readable for whoever handles the wake.
            if (wakeFd_ >= 0 && (fds[1].revents & POLLIN)) {
                interrupted_ = true;
                return false;
            }
            // Also true on a hang-up or an error, which poll reports unasked; the send or recv
            // that follows finds out which.
            if (fds[0].revents) return true;
        }
    }

    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            // Without MSG_NOSIGNAL, a bus that has closed the connection would raise SIGPIPE,
            // which by default ends the program.
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent > 0) {
                bytes.remove_prefix(static_cast<size_t>(sent));
            } else if (sent < 0 && errno == EINTR) {
                continue;
            } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!Wait(POLLOUT)) return false;
            } else {
                return false;
            }
        }
        return true;
    }

    // Reads what the bus has sent into in_, waiting for at least one byte.
    bool Fill() {
        char buffer[4096];
        while (true) {
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got > 0) {
                in_.append(buffer, static_cast<size_t>(got));
                return true;
            }
            if (got == 0) return false; // the bus hung up
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
            if (!Wait(POLLIN)) return false;
        }
    }

    // Returns the line without its line end and leaves what came after it in in_. Gives up once
    // more than 4096 bytes hold no line end.
    std::optional<std::string> Line() {
        size_t end;
        while ((end = in_.find("\r\n")) == std::string::npos) {
            if (in_.size() > 4096 || !Fill()) return std::nullopt;
        }
        std::string line = in_.substr(0, end);
        in_.erase(0, end + 2);
        return line;
    }

    // Reads messages until the reply to serial; signals and other messages are passed over.
    std::optional<Reply> ReplyTo(uint32_t serial) {
        constexpr size_t kLargestReply = 1 << 16; // a welcome's or an address's is far smaller
        while (true) {
            while (in_.size() < 16)
                if (!Fill()) return std::nullopt;
            const bool littleEndian = in_[0] == 'l';
            if (!littleEndian && in_[0] != 'B') return std::nullopt;
            const size_t bodyLength = ReadUint32(in_, 4, littleEndian);
            const size_t fieldsEnd = 16 + size_t{ReadUint32(in_, 12, littleEndian)};
            const size_t bodyStart = (fieldsEnd + 7) / 8 * 8;
            // Checked before the wait below, so that a huge announced length cannot make in_ grow
            // to match.
            if (bodyStart + bodyLength > kLargestReply) return std::nullopt;
            while (in_.size() < bodyStart + bodyLength)
                if (!Fill()) return std::nullopt;
            const char type = in_[1];
            // Type 2 is a method's return and 3 an error. The bus also sends signals of its own,
            // such as NameAcquired after Hello.
            const bool answer =
                (type == 2 || type == 3) && ReplySerial(in_, fieldsEnd, littleEndian) == serial;
            Reply reply{type == 3, littleEndian, in_.substr(bodyStart, bodyLength)};
            // Removed whether or not it was the answer, so that in_ starts at a message again.
            in_.erase(0, bodyStart + bodyLength);
            if (answer) return reply;
        }
    }

    Clock::time_point deadline_;
    int wakeFd_;
    int fd_ = -1;
    bool interrupted_ = false;
    // Bytes received but not yet used. They must last between calls, as one recv can bring the end
    // of one message and the start of the next.
    std::string in_;
};

} // namespace

BusAnswers ProbeBuses(const std::string& sessionAddress, std::chrono::milliseconds limit, int wakeFd) {
    const Clock::time_point deadline = Clock::now() + limit;
    BusAnswers answers;
    BusLink session(deadline, wakeFd);
    answers.session = session.Welcomed(sessionAddress);
    answers.interrupted = session.interrupted();
    if (!answers.session) return answers;
    // As Qt's bridge does: the accessibility bus is asked for only when its launcher is registered.
    const std::optional<Reply> registered =
        session.Call(2, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                     "NameHasOwner", "org.a11y.Bus");
    answers.interrupted = session.interrupted();
    if (!registered || registered->error || registered->body.size() < 4) return answers;
    // Nobody owns the name, so true here means there is no accessibility bus to wait for, not that
    // one answered.
    if (ReadUint32(registered->body, 0, registered->littleEndian) == 0) {
        answers.accessibility = true;
        return answers;
    }
    const std::optional<Reply> address =
        session.Call(3, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
    answers.interrupted = session.interrupted();
    // Five bytes are the shortest string there is: a length of 0 and the closing zero.
    if (!address || address->error || address->body.size() < 5) return answers;
    const size_t length = ReadUint32(address->body, 0, address->littleEndian);
    if (4 + length > address->body.size()) return answers;
    BusLink accessibility(deadline, wakeFd);
    answers.accessibility = accessibility.Welcomed(address->body.substr(4, length));
    answers.interrupted = accessibility.interrupted();
    return answers;
}

} // namespace pathwend
