#include "export/writers/MuxedFile.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace pathwend {

namespace {

constexpr int IoBufferSize = 1 << 16;

std::string AvError(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

} // namespace

MuxedFile::MuxedFile(const std::string& path, const std::string& displayName, std::string_view muxer)
    : displayName_(displayName) {
    // What goes wrong is told in the error this throws; FFmpeg's own notes would break the
    // progress line.
    av_log_set_level(AV_LOG_FATAL);
    const std::string name(muxer);
    if (avformat_alloc_output_context2(&muxer_, nullptr, name.c_str(), nullptr) < 0 || !muxer_)
        Fail("FFmpeg has no " + name + " muxer");
    // Unasked, the WAV muxer puts an INFO list naming FFmpeg before the samples; the tags written
    // afterwards replace it, and TagLib would then move every sample of the file to take it out.
    if (name == "wav") muxer_->flags |= AVFMT_FLAG_BITEXACT;
    // An Ogg stream's serial number is random unless asked for: one made from the file's own name
    // keeps two exports of a book the same byte for byte, and the chapters' files apart.
    if (name == "ogg") {
        muxer_->flags |= AVFMT_FLAG_BITEXACT;
        uint32_t serial = 2166136261u; // 32-bit FNV-1a
        for (char c : std::filesystem::path(displayName).filename().string())
            serial = (serial ^ static_cast<unsigned char>(c)) * 16777619u;
        av_opt_set_int(muxer_->priv_data, "serial_offset", serial & 0x7fffffff, 0);
    }
    // A file left by an earlier run, or a link planted in its place, goes first: O_EXCL then
    // creates a fresh file and never follows a link.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) Fail(std::strerror(errno));
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) Fail(std::strerror(errno));
    auto* buffer = static_cast<unsigned char*>(av_malloc(IoBufferSize));
    if (!buffer) Fail("out of memory");
    muxer_->pb = avio_alloc_context(buffer, IoBufferSize, 1, this, nullptr, &MuxedFile::WritePacket,
                                    &MuxedFile::Seek);
    if (!muxer_->pb) {
        av_free(buffer);
        Fail("out of memory");
    }
}

MuxedFile::~MuxedFile() {
    if (muxer_) {
        if (muxer_->pb) {
            av_freep(&muxer_->pb->buffer);
            avio_context_free(&muxer_->pb);
        }
        avformat_free_context(muxer_);
    }
    if (fd_ >= 0) ::close(fd_);
}

void MuxedFile::Fail(const std::string& what) const {
    throw std::runtime_error("Cannot write " + displayName_ + ": " + what);
}

std::string MuxedFile::Cause(int averror) const {
    return lastErrno_ != 0 ? std::strerror(lastErrno_) : AvError(averror);
}

int MuxedFile::WritePacket(void* opaque, uint8_t* data, int size) {
    auto* self = static_cast<MuxedFile*>(opaque);
    for (int done = 0; done < size;) {
        const ssize_t written = ::write(self->fd_, data + done, static_cast<size_t>(size - done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            self->lastErrno_ = written < 0 ? errno : ENOSPC;
            return AVERROR(self->lastErrno_);
        }
        done += static_cast<int>(written);
    }
    return size;
}

int64_t MuxedFile::Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<MuxedFile*>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat info {};
        return ::fstat(self->fd_, &info) == 0 ? info.st_size : AVERROR(errno);
    }
    const off_t at = ::lseek(self->fd_, offset, whence & ~AVSEEK_FORCE);
    if (at < 0) {
        self->lastErrno_ = errno;
        return AVERROR(errno);
    }
    return at;
}

AVStream* MuxedFile::AddStream(const AVCodecParameters& parameters, int sampleRate) {
    stream_ = avformat_new_stream(muxer_, nullptr);
    if (!stream_ || avcodec_parameters_copy(stream_->codecpar, &parameters) < 0) Fail("out of memory");
    stream_->codecpar->codec_tag = 0;
    stream_->time_base = {1, sampleRate};
    return stream_;
}

void MuxedFile::SetChapters(std::span<const AudioChapterMark> chapters, int sampleRate, int64_t totalSamples) {
    if (chapters.empty()) return;
    muxer_->chapters = static_cast<AVChapter**>(av_calloc(chapters.size(), sizeof(AVChapter*)));
    if (!muxer_->chapters) Fail("out of memory");
    for (size_t i = 0; i < chapters.size(); ++i) {
        auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (!chapter) Fail("out of memory");
        muxer_->chapters[muxer_->nb_chapters++] = chapter;
        chapter->id = static_cast<int64_t>(i);
        chapter->time_base = {1, sampleRate};
        chapter->start = chapters[i].start;
        chapter->end = i + 1 < chapters.size() ? chapters[i + 1].start : totalSamples;
        av_dict_set(&chapter->metadata, "title", chapters[i].title.c_str(), 0);
    }
}

bool MuxedFile::NeedsGlobalHeader() const {
    return (muxer_->oformat->flags & AVFMT_GLOBALHEADER) != 0;
}

void MuxedFile::Begin() {
    if (const int error = avformat_write_header(muxer_, nullptr); error < 0) Fail(Cause(error));
}

void MuxedFile::Write(AVPacket* packet) {
    packet->stream_index = stream_->index;
    if (const int error = av_write_frame(muxer_, packet); error < 0) Fail(Cause(error));
}

void MuxedFile::Finish() {
    if (const int error = av_write_trailer(muxer_); error < 0) Fail(Cause(error));
    avio_flush(muxer_->pb);
    if (muxer_->pb->error < 0) Fail(Cause(muxer_->pb->error));
    // The file reaches the disk before it gets its final name; a write the system put off
    // reports its failure here.
    if (::fsync(fd_) != 0) Fail(std::strerror(errno));
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail(std::strerror(errno));
}

} // namespace pathwend
