/*
 * Times captions by counting samples, and writes them as WebVTT. CaptionRecorder keeps a running
 * position in written_ over the whole chapter, while Begin and End bracket one sentence and turn
 * its audible range into a cue. Samples of the file that bypass Add would make every later cue too
 * early. Positions stay in samples until WebVtt formats them, so rounding does not build up.
 */
#include "app/export/Captions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

#include "platform/Codepage1252.h"

namespace pathwend {

namespace {

// Samples quieter than this are the pauses between words and sentences (about -54 dBFS).
constexpr int SilenceLevel = 64;

std::string Timestamp(int64_t sample, int sampleRate) {
    // Multiplied first to keep the fraction, then cut to whole milliseconds: sample 33075 at 22050
    // Hz gives 1500, "00:00:01.500".
    const int64_t ms = sample * 1000 / sampleRate;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3'600'000),
                  static_cast<long long>(ms / 60'000 % 60), static_cast<long long>(ms / 1000 % 60),
                  static_cast<long long>(ms % 1000));
    return text;
}

// The cue text: the sentence's words on one line, blanks collapsed, markup characters escaped.
std::string CueText(std::string_view bookText) {
    std::string utf8;
    bool blank = false;
    for (char c : bookText) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0xA0) {
            // A blank is only noted here and written before the next visible character, so leading
            // and trailing ones vanish: "  A &\n B " becomes "A &amp; B".
            blank = !utf8.empty();
            continue;
        }
        if (blank) utf8 += ' ';
        blank = false;
        if (c == '&')
            utf8 += "&amp;";
        else if (c == '<')
            utf8 += "&lt;";
        else if (c == '>')
            utf8 += "&gt;";
        else
            AppendUtf8(utf8, Cp1252ToCodePoint(byte));
    }
    return utf8;
}

} // namespace

std::string CaptionsPath(std::string_view audioPath) {
    const size_t slash = audioPath.rfind('/');
    const size_t dot = audioPath.rfind('.');
    // A dot in a directory name is no extension: "v1.2/ch" becomes "v1.2/ch.vtt".
    const bool hasExtension =
        dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash + 1);
    return std::string(audioPath.substr(0, hasExtension ? dot : audioPath.size())) + ".vtt";
}

void CaptionRecorder::Begin(std::string_view bookText) {
    text_ = CueText(bookText);
    first_ = last_ = -1;
}

void CaptionRecorder::Add(std::span<const int16_t> samples) {
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs(samples[i]) > SilenceLevel) {
            // Indexes count from the start of the file, not of this piece. With written_ at 1000
            // and audible samples from 20 to 480, first_ is 1020, last_ is 1480 and the cue ends
            // at 1481.
            if (first_ < 0) first_ = written_ + static_cast<int64_t>(i);
            last_ = written_ + static_cast<int64_t>(i);
        }
    written_ += static_cast<int64_t>(samples.size());
}

void CaptionRecorder::End() {
    if (first_ >= 0 && !text_.empty()) cues_.push_back({first_, last_ + 1, std::move(text_)});
    text_.clear();
    first_ = last_ = -1;
}

std::string WebVtt(std::span<const CaptionCue> cues, int sampleRate) {
    std::string vtt = "WEBVTT\n";
    for (const CaptionCue& cue : cues)
        vtt += "\n" + Timestamp(cue.start, sampleRate) + " --> " + Timestamp(cue.end, sampleRate) + "\n" +
               cue.text + "\n";
    return vtt;
}

void WriteCaptionsFile(const std::string& path, const std::string& nameForMessage,
                       std::span<const CaptionCue> cues, int sampleRate) {
    const auto fail = [&](int error) {
        throw std::runtime_error("Cannot write " + nameForMessage + ": " + std::strerror(error));
    };
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) fail(errno);
    const std::string vtt = WebVtt(cues, sampleRate);
    for (std::string_view rest = vtt; !rest.empty();) {
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            // Saved first, because close may overwrite errno.
            const int error = errno;
            ::close(fd);
            fail(error);
        }
        // A write may take only part of the text; the loop goes on with what is left.
        rest.remove_prefix(static_cast<size_t>(written));
    }
    if (::close(fd) != 0) fail(errno);
}

} // namespace pathwend
