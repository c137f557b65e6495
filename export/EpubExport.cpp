#include "export/EpubExport.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "export/AudioExport.h"
#include "export/chapters/BookChapters.h"
#include "export/common/BookInfo.h"
#include "export/common/Cover.h"
#include "export/common/OutputFolder.h"
#include "export/common/StopSignals.h"
#include "export/writers/EpubWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace pathwend {

namespace {

namespace fs = std::filesystem;

// The hidden folder of one run beside the book, under the run's temporary name in the book's
// OutputFolder (so that a later run removes it when this one is killed); removed with all it
// holds when the run ends.
class WorkFolder {
  public:
    WorkFolder(const OutputFolder& folder, const fs::path& target, const std::string& shown)
        : path_(folder.TemporaryPath(target.filename().string())) {
        if (::mkdir(path_.c_str(), 0700) != 0)
            throw std::runtime_error("Cannot write " + shown + ": " + std::strerror(errno));
    }
    ~WorkFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
};

// A failure on the way to target: "Cannot write TARGET: " and what failed, without saying
// "Cannot write" twice; a file of the run's hidden folder work goes by its own name alone, as the
// user never asked for that folder.
std::runtime_error WritingFailed(const std::string& target, std::string_view failure, const fs::path& work) {
    constexpr std::string_view Repeated = "Cannot write ";
    if (failure.starts_with(Repeated)) failure.remove_prefix(Repeated.size());
    std::string cause(failure);
    const std::string hidden = work.string();
    for (size_t at = cause.find(hidden); !hidden.empty() && at != std::string::npos;
         at = cause.find(hidden, at)) {
        const size_t end = std::min(cause.find(": ", at), cause.size());
        const std::string name = fs::path(cause.substr(at, end - at)).filename().string();
        cause.replace(at, end - at, name);
        at += name.size();
    }
    return std::runtime_error("Cannot write " + target + ": " + cause);
}

std::time_t ModifiedTime() {
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
        char* end = nullptr;
        const long long seconds = std::strtoll(epoch, &end, 10);
        if (*end == '\0' && seconds >= 0) return static_cast<std::time_t>(seconds);
    }
    return std::time(nullptr);
}

// How long an audio file plays, in milliseconds: its samples as FFmpeg, on which players build,
// decodes them, the encoder's delay and padding dropped as the file's own tag says. (The length
// the container gives counts whole frames, delay and padding included: some 40 to 70 ms more.)
int64_t PlayingTime(const std::string& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        throw std::runtime_error("Cannot read " + path + ": not an audio file");
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int64_t samples = 0;
    int rate = 0;
    bool ok = packet && frame && avformat_find_stream_info(format, nullptr) >= 0;
    const int stream = ok ? av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) : -1;
    if (stream >= 0) {
        const AVCodecParameters* parameters = format->streams[stream]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
        ok = decoder && avcodec_parameters_to_context(decoder, parameters) >= 0 &&
             avcodec_open2(decoder, codec, nullptr) >= 0;
        rate = parameters->sample_rate;
        const auto drain = [&] {
            while (avcodec_receive_frame(decoder, frame) == 0)
                samples += frame->nb_samples;
        };
        while (ok && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) >= 0) drain();
            av_packet_unref(packet);
        }
        if (ok && avcodec_send_packet(decoder, nullptr) >= 0) drain();
    }
    avcodec_free_context(&decoder);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&format);
    if (!ok || stream < 0 || rate <= 0 || samples <= 0)
        throw std::runtime_error("Cannot read " + path + ": its length is not known");
    return (samples * 1000 + rate / 2) / rate;
}

// Gives the complete book its final name; without force never over a file that appeared meanwhile.
void Publish(const fs::path& part, const fs::path& target, const std::string& shown, bool force) {
    const int result = force ? std::rename(part.c_str(), target.c_str())
                             : ::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (result == 0) return;
    if (!force && (errno == EINVAL || errno == ENOSYS)) { // no NOREPLACE here: a hard link refuses too
        if (::link(part.c_str(), target.c_str()) == 0) return;
    }
    throw std::runtime_error("Cannot write " + shown + ": " + std::strerror(errno));
}

} // namespace

void ExportEpub(const ExportOptions& options, std::ostream& progress, bool terminal) {
    const fs::path target = fs::absolute(options.epubFile);
    const std::string& shown = options.epubFile; // in messages: the name as the user gave it
    RefuseTaken(target, shown, options.force,
                "name the book's file, such as " + (fs::path(shown) / (std::string(book::Title) + ".epub")).string());
    std::error_code error;
    // A missing folder is made, as the other exports make theirs.
    if (fs::create_directories(target.parent_path(), error); error)
        throw std::runtime_error("Cannot write " + shown + ": " + error.message());
    // Outlives the folder's lock and the work folder: a stop signal ends the run once they are gone.
    const StopSignals held;
    // The folder is this run's before the book is read: a second run into it stops at once.
    const OutputFolder folder(target.parent_path());
    const RtfDocument book = LoadDocument(ReadFileBytes(options.bookFile, options.bookFile));
    const std::vector<BookChapter> chapters = ReadBookChapters(options.bookFile);
    if (chapters.empty()) throw std::runtime_error("The book " + options.bookFile + " has no text to speak");

    WorkFolder work(folder, target, shown);
    ExportOptions audio = options;
    audio.mode = ExportOptions::Mode::Audio;
    audio.audioDir = (work.Path() / "audio").string();
    audio.format = "mp3";
    audio.captions = true;
    audio.force = false;
    try {
        // The book shows the cover once: its audio files carry none.
        audio = ExportAudio(audio, chapters, progress, terminal, false);
    } catch (const ExportInterrupted& interrupted) {
        throw ExportInterrupted("Interrupted: " + shown + " was not written", interrupted.Signal());
    } catch (const std::exception& failure) {
        throw WritingFailed(shown, failure.what(), work.Path());
    }

    progress << "Packing " << shown << '\n' << std::flush;
    std::vector<SpokenChapter> spoken;
    const int digits = std::max<int>(2, std::to_string(chapters.back().track).size());
    try {
        for (const BookChapter& chapter : chapters) {
            const fs::path file = fs::path(audio.audioDir) / ChapterFileName(chapter, digits, "mp3");
            spoken.push_back({&chapter, file.string(), ReadCaptionsFile(CaptionsPath(file.string())),
                              PlayingTime(file.string())});
        }
        EpubWriter(book,
                   {book::Title, book::Author, "en", book::VoiceCredits(audio, book::HasDialogue(chapters)),
                    BookCoverJpeg()},
                   ModifiedTime())
            .Write((work.Path() / "book.epub").string(), spoken);
    } catch (const std::exception& failure) {
        throw WritingFailed(shown, failure.what(), work.Path());
    }
    if (const int signal = held.Take())
        throw ExportInterrupted("Interrupted: " + shown + " was not written", signal);
    Publish(work.Path() / "book.epub", target, shown, options.force);
}

} // namespace pathwend
