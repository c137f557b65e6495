#pragma once
// Audio files through libsndfile: the formats the export writes and a writer that streams
// 16-bit mono samples to disk as they come.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sf_private_tag; // libsndfile's SNDFILE

namespace pathwend {

struct AudioFormat {
    std::string_view name;      // as --format takes it
    std::string_view extension; // of the files, without the dot
    int sndfileFormat;          // SF_FORMAT_* major type | subtype
};

// The format called name ("wav", "flac", "ogg", "mp3"); nullptr for a name we do not write.
const AudioFormat* AudioFormatByName(std::string_view name);
// The names, for messages and the help: "wav, flac, ogg or mp3".
std::string AudioFormatNames();

// What a player shows; every format we write keeps all four.
struct AudioTags {
    std::string title, album, artist; // UTF-8
    int track = 0;
};

class AudioFileWriter {
  public:
    // Creates path (replacing a file or link of that name, never writing through a link) and
    // writes the header and tags. Throws std::runtime_error naming displayName when the file
    // cannot be created or the format refuses the sample rate.
    AudioFileWriter(const std::string& path, const std::string& displayName, const AudioFormat& format,
                    int sampleRate, const AudioTags& tags);
    // Closes the file without the checks of Finish (after an error, say); the file stays.
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // Appends samples; they reach the file in blocks of BlockSamples. Throws std::runtime_error
    // when a block cannot be written (a full disk).
    void Write(std::span<const int16_t> samples);
    // Completes the file and flushes it to the disk. Throws std::runtime_error when any of it
    // could not be written; the file must then be thrown away.
    void Finish();

    // Samples gathered before they go to the file: the voice hands them over in pieces of a few
    // hundred, and a system call for each would cost more than the encoding.
    static constexpr size_t BlockSamples = 32768;

  private:
    [[noreturn]] void Fail(const std::string& what) const;
    void WriteBlock();

    std::string displayName_;
    int fd_ = -1;
    sf_private_tag* file_ = nullptr;
    std::vector<int16_t> block_;
};

} // namespace pathwend
