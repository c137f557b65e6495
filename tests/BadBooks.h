#pragma once
// Files given as the book that are no book, made in a folder of the test's own: what the
// loader must refuse at once, without waiting and without reading them whole.
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "platform/RtfReader.h"

namespace pathwend::test {

struct BadBook {
    std::string name;
    std::filesystem::path path;
    std::string message; // a part of the error message
};

inline std::vector<BadBook> MakeBadBooks(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::vector<BadBook> books;
    const auto add = [&](std::string name, const fs::path& path, std::string cause) {
        books.push_back({std::move(name), path, "Cannot open file " + path.string() + ": " + cause});
    };
    fs::create_directories(dir / "folder.rtf");
    add("folder", dir / "folder.rtf", "it is a folder");
    ::mkfifo((dir / "fifo.rtf").c_str(), 0600); // no writer will ever come
    add("FIFO", dir / "fifo.rtf", "it is a named pipe (FIFO)");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir / "socket.rtf").string();
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd); // the socket file stays
    add("socket", socketPath, "it is a socket");
    add("device", "/dev/zero", "it is a device");
    // 300 MB that take no room: refused by its size, before a byte of it is read.
    std::ofstream(dir / "huge.rtf") << "{\\rtf1 ";
    fs::resize_file(dir / "huge.rtf", uint64_t{300} << 20);
    add("larger than the limit", dir / "huge.rtf", "it is 314572800 bytes (300 MB), more than the limit of");
    // Far below the size limit, but more paragraphs than the view can lay out: refused by its
    // paragraphs before it is parsed.
    {
        std::ofstream lines(dir / "lines.rtf", std::ios::binary);
        lines << "{\\rtf1\\ansi ";
        for (size_t i = 0; i < BookParagraphLimit; ++i)
            lines << "\\par\n";
        lines << "}";
    }
    add("more paragraphs than the limit", dir / "lines.rtf",
        "it holds " + std::to_string(BookParagraphLimit + 1) + " paragraphs, more than the limit of");
    std::string random(1 << 20, '\0');
    uint32_t state = 12345;
    for (char& c : random)
        c = static_cast<char>((state = state * 1103515245 + 12345) >> 23);
    std::ofstream(dir / "binary.rtf", std::ios::binary) << random;
    books.push_back(
        {"binary", dir / "binary.rtf", (dir / "binary.rtf").string() + " is neither RTF nor text"});
    std::ofstream(dir / "nul.rtf", std::ios::binary)
        << "{\\rtf1\\ansi Some text." + std::string(5000, '\0') + " More text.\\par}";
    books.push_back(
        {"RTF full of NUL bytes", dir / "nul.rtf", (dir / "nul.rtf").string() + " is neither RTF nor text"});
    return books;
}

} // namespace pathwend::test
