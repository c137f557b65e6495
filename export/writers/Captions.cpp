#include "export/writers/Captions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "platform/Codepage1252.h"

namespace pathwend {

namespace {

// Samples quieter than this are the pauses between words and sentences (about -54 dBFS).
constexpr int SilenceLevel = 64;
// Speech is heard where 10 ms of it are louder than -50 dBFS (RMS): a voice may open a sentence
// with a fainter sound and a pause before its first word is heard.
constexpr double HeardLevel = 32768 * 0.0031623;

// The first sample at or after from (and before to) where samples are heard: the first as loud as
// HeardLevel in the first 10 ms that are; from when none are.
int64_t HeardFrom(const std::vector<int16_t>& samples, int64_t from, int64_t to, int sampleRate) {
    const int64_t window = std::max(1, sampleRate / 100);
    to = std::min<int64_t>(to, static_cast<int64_t>(samples.size()));
    double energy = 0;
    for (int64_t i = from; i < to; ++i) {
        energy += double(samples[size_t(i)]) * samples[size_t(i)];
        if (i - from >= window) energy -= double(samples[size_t(i - window)]) * samples[size_t(i - window)];
        const int64_t span = std::min(window, i - from + 1);
        if (span == window && energy / double(window) > HeardLevel * HeardLevel) {
            int64_t at = i - window + 1; // the window's first sample as loud as that
            while (at < i && std::abs(samples[size_t(at)]) <= HeardLevel)
                ++at;
            return at;
        }
    }
    return from;
}

// The cast matters where char is signed: bytes from 0x80 up would be negative there and pass as
// blanks. 0xA0 is the no-break space of Windows-1252.
bool IsBlank(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0xA0;
}

std::string Timestamp(int64_t sample, int sampleRate) {
    // Multiplies before dividing to keep the fraction, then rounds down: sample 33075 at 22050 Hz
    // gives 1500 ms, "00:00:01.500".
    const int64_t ms = sample * 1000 / sampleRate;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3'600'000),
                  static_cast<long long>(ms / 60'000 % 60), static_cast<long long>(ms / 1000 % 60),
                  static_cast<long long>(ms % 1000));
    return text;
}

// The cue text: the words on one line, blanks collapsed, markup characters escaped.
std::string CueText(std::string_view bookText) {
    std::string utf8;
    bool blank = false;
    for (char c : bookText) {
        if (IsBlank(c)) {
            // Only notes that a blank is due; it is written when another word follows, so blanks
            // at either end of the text vanish.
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
            AppendUtf8(utf8, Cp1252ToCodePoint(static_cast<unsigned char>(c)));
    }
    return utf8;
}

struct Word {
    // Half-open, so end is also the index of the blank after the word, or the text's size.
    size_t begin = 0, end = 0; // bytes of the book text
    int64_t sample = -1;       // where it is heard
};

std::vector<Word> WordsOf(std::string_view text) {
    std::vector<Word> words;
    for (size_t i = 0; i < text.size();) {
        if (IsBlank(text[i])) {
            ++i;
            continue;
        }
        const size_t begin = i;
        while (i < text.size() && !IsBlank(text[i]))
            ++i;
        words.push_back({begin, i});
    }
    return words;
}

// Gives every word the sample where it is heard: the first timing that falls on it, the first
// word at start, the others spread by their characters between their timed neighbours; never
// before the word ahead of them, never at or after end.
void TimeWords(std::vector<Word>& words, size_t textLength, int64_t start, int64_t end,
               std::span<const TimedWord> timed) {
    for (const TimedWord& t : timed) {
        // The first word ending after the position takes the timing, so a position on a blank
        // counts for the word behind it. The clamp needs start < end, which SentenceCues checks
        // first.
        auto word = std::find_if(words.begin(), words.end(), [&](const Word& w) { return t.book < w.end; });
        if (word != words.end() && word->sample < 0) word->sample = std::clamp(t.sample, start, end - 1);
    }
    words.front().sample = start;
    for (size_t i = 1; i < words.size(); ++i) {
        if (words[i].sample >= 0) continue;
        // Takes the whole run of untimed words at once. With the word before at character 0 and
        // sample 0, and the next timed one at character 12 and sample 1200, words at characters 4
        // and 8 get samples 400 and 800.
        size_t next = i;
        while (next < words.size() && words[next].sample < 0)
            ++next;
        const size_t fromChar = words[i - 1].begin, toChar = next < words.size() ? words[next].begin : textLength;
        const int64_t fromSample = words[i - 1].sample, toSample = next < words.size() ? words[next].sample : end;
        for (size_t k = i; k < next; ++k)
            words[k].sample = fromSample + (toSample - fromSample) * static_cast<int64_t>(words[k].begin - fromChar) /
                                               static_cast<int64_t>(std::max<size_t>(1, toChar - fromChar));
    }
    // Word events may step backwards: samples 500 and 300 become 500 and 500. Equal samples can
    // leave a piece without duration, which SentenceCues merges.
    for (size_t i = 1; i < words.size(); ++i)
        words[i].sample = std::max(words[i].sample, words[i - 1].sample);
}

// Lays words [first, last) out in lines of CueLineLength; returns the line breaks (the word that
// starts each line after the first), or nothing when they need more than CueLines lines.
bool LayOut(const std::vector<Word>& words, size_t first, size_t last, std::vector<size_t>& breaks) {
    breaks.clear();
    size_t line = 0;
    for (size_t i = first; i < last; ++i) {
        const size_t length = words[i].end - words[i].begin;
        // The 1 is the space between words: 20 + 1 + 21 characters fill a line of 42, one more
        // breaks it. An empty line takes a word of any length, so a single word can always be laid
        // out.
        if (line > 0 && line + 1 + length > CueLineLength) {
            breaks.push_back(i);
            // After a refusal breaks still holds the break that was one too many, so callers must
            // lay out again before using it.
            if (breaks.size() >= CueLines) return false;
            line = 0;
        }
        line += (line > 0 ? 1 : 0) + length;
    }
    return true;
}

} // namespace

std::vector<CaptionCue> SentenceCues(std::string_view bookText, int64_t start, int64_t end,
                                     std::span<const TimedWord> timed, int sampleRate, int sentence) {
    std::vector<Word> words = WordsOf(bookText);
    // TimeWords relies on both conditions: it writes to the first word and clamps to end - 1.
    if (words.empty() || end <= start) return {};
    TimeWords(words, bookText.size(), start, end, timed);
    const int64_t longest = static_cast<int64_t>(CueSeconds) * sampleRate;
    const auto heardUntil = [&](size_t next) { return next < words.size() ? words[next].sample : end; };

    // Where each piece ends (one past its last word), filling every piece as far as it may hold
    // and, when target is given, no further than target characters (a piece holds a word at least).
    std::vector<size_t> breaks;
    const auto cut = [&](size_t target) {
        std::vector<size_t> ends;
        for (size_t first = 0; first < words.size();) {
            // Taking one word unchecked guarantees progress, even when that word alone breaks
            // every limit.
            size_t last = first + 1;
            // Tries the piece with one more word; its time runs to where the word after that is
            // heard, since the cue will stay up until then.
            while (last < words.size() && LayOut(words, first, last + 1, breaks) &&
                   heardUntil(last + 1) - words[first].sample <= longest &&
                   words[last].end - words[first].begin <= target)
                ++last;
            ends.push_back(last);
            first = last;
        }
        return ends;
    };
    // Pieces of about equal length read better than full ones and a scrap.
    std::vector<size_t> ends = cut(SIZE_MAX);
    if (ends.size() > 1) {
        const size_t length = words.back().end - words.front().begin;
        // The share per piece, rounded up, plus a quarter line of slack: 100 characters in 2
        // pieces give a target of 50 + 10 = 60.
        std::vector<size_t> even = cut((length + ends.size() - 1) / ends.size() + CueLineLength / 4);
        // A lower target can need more pieces; then the full ones are kept.
        if (even.size() == ends.size()) ends = std::move(even);
    }

    std::vector<CaptionCue> cues;
    size_t first = 0;
    for (size_t last : ends) {
        // Needed again, as breaks still holds the last trial made by cut.
        LayOut(words, first, last, breaks);
        std::string text;
        size_t lineStart = first;
        // Makes the end of the piece the end of its last line, so the loop below handles all lines
        // alike.
        breaks.push_back(last);
        for (size_t lineEnd : breaks) {
            if (lineEnd <= lineStart) continue;
            if (!text.empty()) text += '\n';
            text += CueText(bookText.substr(words[lineStart].begin, words[lineEnd - 1].end - words[lineStart].begin));
            lineStart = lineEnd;
        }
        cues.push_back({words[first].sample, heardUntil(last), std::move(text), sentence, 0});
        first = last;
    }
    // A piece heard for no time at all (the voice timed its words alike) joins the next one.
    for (size_t i = 0; i + 1 < cues.size();) {
        if (cues[i].start < cues[i].end) {
            ++i;
            continue;
        }
        // i stays put after the merge, so the joined cue is checked again. The last cue needs no
        // check: its words are heard before end.
        cues[i + 1].text = cues[i].text + ' ' + cues[i + 1].text;
        cues[i + 1].start = cues[i].start;
        cues.erase(cues.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Numbering waits for the merging, so parts run from 1 without gaps.
    for (size_t i = 0; i < cues.size(); ++i)
        cues[i].part = cues.size() == 1 ? 0 : static_cast<int>(i) + 1;
    return cues;
}

std::string CaptionsPath(std::string_view audioPath) {
    const size_t slash = audioPath.rfind('/');
    const size_t dot = audioPath.rfind('.');
    // A dot in a directory name or leading the file name after a slash starts no extension:
    // "out.d/ch1" becomes "out.d/ch1.vtt", "out/.ch1" becomes "out/.ch1.vtt".
    const bool hasExtension =
        dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash + 1);
    return std::string(audioPath.substr(0, hasExtension ? dot : audioPath.size())) + ".vtt";
}

void CaptionRecorder::Begin(std::string_view bookText, std::span<const WordPlace> places) {
    ++sentence_;
    text_ = bookText;
    places_.assign(places.begin(), places.end());
    words_.clear();
    textStart_ = written_;
    first_ = last_ = -1;
    heard_.clear();
}

void CaptionRecorder::Word(size_t spokenBegin, size_t spokenEnd, int64_t sample) {
    // The binary search needs places_ sorted by spoken. The first place inside the event's range
    // wins, and an empty range counts as one character: [8, 12) finds a place at 10, [11, 14) does
    // not. Events without a place are dropped, leaving TimeWords to estimate.
    const auto place = std::lower_bound(places_.begin(), places_.end(), spokenBegin,
                                        [](const WordPlace& p, size_t at) { return p.spoken < at; });
    if (place != places_.end() && place->spoken < std::max(spokenEnd, spokenBegin + 1))
        words_.push_back({place->book, textStart_ + sample});
}

void CaptionRecorder::Add(std::span<const int16_t> samples) {
    heard_.insert(heard_.end(), samples.begin(), samples.end());
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs(samples[i]) > SilenceLevel) {
            if (first_ < 0) first_ = written_ + static_cast<int64_t>(i);
            last_ = written_ + static_cast<int64_t>(i);
        }
    written_ += static_cast<int64_t>(samples.size());
}

void CaptionRecorder::End() {
    if (first_ >= 0) {
        std::vector<CaptionCue> cues = SentenceCues(text_, first_, last_ + 1, words_, sampleRate_, sentence_);
        // Each cue starts where its first word is heard; the one before it runs on to there.
        for (size_t i = 0; i < cues.size(); ++i) {
            const int64_t heard =
                textStart_ + HeardFrom(heard_, cues[i].start - textStart_, cues[i].end - textStart_, sampleRate_);
            if (heard <= cues[i].start || heard >= cues[i].end) continue;
            cues[i].start = heard;
            if (i > 0) cues[i - 1].end = heard;
        }
        for (CaptionCue& cue : cues)
            cues_.push_back(std::move(cue));
    }
    heard_.clear();
    text_.clear();
    words_.clear();
    first_ = last_ = -1;
}

std::string WebVtt(std::span<const CaptionCue> cues, int sampleRate) {
    std::string vtt = "WEBVTT\n";
    for (const CaptionCue& cue : cues) {
        // The leading newline makes the blank line that separates cues, which ReadCaptionsFile
        // uses to find the end of a text.
        vtt += "\ns" + std::to_string(cue.sentence);
        if (cue.part > 0) vtt += "." + std::to_string(cue.part);
        vtt += "\n" + Timestamp(cue.start, sampleRate) + " --> " + Timestamp(cue.end, sampleRate) + "\n" +
               cue.text + "\n";
    }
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
    // write may take only part of the data, so the loop goes on with the rest and retries when a
    // signal interrupts it.
    for (std::string_view rest = vtt; !rest.empty();) {
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            // Saved first, because close may overwrite errno.
            const int error = errno;
            ::close(fd);
            fail(error);
        }
        rest.remove_prefix(static_cast<size_t>(written));
    }
    // Some file systems report a failed write only on close.
    if (::close(fd) != 0) fail(errno);
}

std::vector<CaptionCue> ReadCaptionsFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const auto bad = [&] { return std::runtime_error("Cannot read the captions " + path); };
    std::string line;
    if (!std::getline(in, line) || line != "WEBVTT") throw bad();
    const auto milliseconds = [&](const std::string& stamp) {
        long long h = 0, m = 0, s = 0, ms = 0;
        // Reading the fraction as a whole number works because Timestamp pads it to three digits:
        // "00:01:02.045" gives 62045.
        if (std::sscanf(stamp.c_str(), "%lld:%lld:%lld.%lld", &h, &m, &s, &ms) != 4) throw bad();
        return ((h * 60 + m) * 60 + s) * 1000 + ms;
    };
    std::vector<CaptionCue> cues;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        CaptionCue cue;
        // "s3" fills one field and leaves part at 0, the whole sentence; "s3.2" fills both.
        if (std::sscanf(line.c_str(), "s%d.%d", &cue.sentence, &cue.part) < 1) throw bad();
        std::string timing;
        // A file that stops after a cue's name gives npos here and is refused like a malformed
        // timing line.
        const size_t arrow = std::getline(in, timing) ? timing.find(" --> ") : std::string::npos;
        if (arrow == std::string::npos) throw bad();
        cue.start = milliseconds(timing.substr(0, arrow));
        cue.end = milliseconds(timing.substr(arrow + 5));
        while (std::getline(in, line) && !line.empty())
            cue.text += (cue.text.empty() ? "" : "\n") + line;
        cues.push_back(std::move(cue));
    }
    // getline stops alike at the end of the file and on a read error; only bad() tells them apart.
    if (in.bad()) throw bad();
    return cues;
}

} // namespace pathwend
