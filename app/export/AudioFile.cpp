/*
 * Streams 16-bit mono samples through libsndfile into a descriptor that this code opens and closes
 * itself. The constructor creates the file, opens the encoder on it and sets the tags. Write
 * gathers samples in block_, and WriteBlock hands each full block to the encoder. Finish writes
 * the remainder, closes the encoder, then syncs and closes the descriptor; the writer is spent
 * after that and takes no more samples.
 */
#include "app/export/AudioFile.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace pathwend {

namespace {

// The default format first.
constexpr std::array<AudioFormat, 4> Formats{{
    {"wav", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {"flac", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    {"ogg", "ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    {"mp3", "mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
}};

std::string SystemError(int error) {
    return std::strerror(error);
}

} // namespace

const AudioFormat* AudioFormatByName(std::string_view name) {
    for (const AudioFormat& format : Formats)
        if (format.name == name) return &format;
    return nullptr;
}

std::string AudioFormatNames() {
    std::string names;
    for (size_t i = 0; i < Formats.size(); ++i) {
        if (i > 0) names += i + 1 < Formats.size() ? ", " : " or ";
        names += Formats[i].name;
    }
    return names;
}

AudioFileWriter::AudioFileWriter(const std::string& path, const std::string& displayName,
                                 const AudioFormat& format, int sampleRate, const AudioTags& tags)
    : displayName_(displayName) {
    block_.reserve(BlockSamples);
    // A file left by an earlier run, or a link planted in its place, goes first: O_EXCL then
    // creates a fresh file and never follows a link.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) Fail(SystemError(errno));
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) Fail(SystemError(errno));
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = format.sndfileFormat;
    // SF_FALSE leaves the descriptor ours: sf_close does not close it, so Finish can still sync it
    // once the encoder is done.
    file_ = sf_open_fd(fd_, SFM_WRITE, &info, SF_FALSE);
    if (!file_) Fail(sf_strerror(nullptr));
    // Kept in a named string because the pairs below hold pointers to their texts.
    const std::string track = std::to_string(tags.track);
    for (const auto& [kind, text] :
         {std::pair{SF_STR_TITLE, &tags.title}, std::pair{SF_STR_ALBUM, &tags.album},
          std::pair{SF_STR_ARTIST, &tags.artist}, std::pair{SF_STR_TRACKNUMBER, &track}})
        if (sf_set_string(file_, kind, text->c_str()) != 0) Fail(sf_strerror(file_));
}

AudioFileWriter::~AudioFileWriter() {
    // The encoder goes first, since closing it may still write to the descriptor. Finish resets
    // both members, so nothing is closed twice.
    if (file_) sf_close(file_);
    if (fd_ >= 0) ::close(fd_);
}

void AudioFileWriter::Fail(const std::string& what) const {
    throw std::runtime_error("Cannot write " + displayName_ + ": " + what);
}

void AudioFileWriter::Write(std::span<const int16_t> samples) {
    while (!samples.empty()) {
        // Fills the block to the brim and no further: with 32000 samples waiting and 1000
        // arriving, 768 complete the block and 232 start the next.
        const size_t take = std::min(samples.size(), BlockSamples - block_.size());
        block_.insert(block_.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(take));
        samples = samples.subspan(take);
        if (block_.size() == BlockSamples) WriteBlock();
    }
}

void AudioFileWriter::WriteBlock() {
    const auto count = static_cast<sf_count_t>(block_.size());
    // Cleared so that a value found after the call stems from it; the system's cause is then
    // preferred to the library's message.
    errno = 0;
    if (sf_write_short(file_, block_.data(), count) != count || sf_error(file_) != SF_ERR_NO_ERROR)
        Fail(errno != 0 ? SystemError(errno) : sf_strerror(file_));
    block_.clear();
}

void AudioFileWriter::Finish() {
    WriteBlock();
    errno = 0;
    const int closed = sf_close(file_);
    // Cleared before the check, because Fail throws and the destructor would otherwise close the
    // encoder again.
    file_ = nullptr;
    if (closed != 0) Fail(errno != 0 ? SystemError(errno) : sf_error_number(closed));
    // The samples reach the disk before the file gets its final name; a write the system put
    // off reports its failure here.
    if (::fsync(fd_) != 0) Fail(SystemError(errno));
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail(SystemError(errno));
}

} // namespace pathwend
