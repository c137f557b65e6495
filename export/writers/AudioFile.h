#pragma once
// Audio files through FFmpeg's libraries: the formats the export writes, a writer that encodes
// 16-bit mono samples as they come, and the tags (through TagLib) that players read.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct AVCodecContext;
struct SwrContext;
struct AVAudioFifo;
struct AVFrame;
struct AVPacket;

namespace pathwend {

class MuxedFile;

// How a file's tags are written: the tag kind that format's players read.
enum class TagStyle { None, Riff, Id3, Xiph, Mp4 };

struct AudioFormat {
    std::string_view name;      // as --format takes it
    std::string_view extension; // of the files, without the dot
    std::string_view muxer;     // libavformat's name of the container
    std::string_view encoder;   // libavcodec's name of the codec
    int bitRate;                // bits per second; 0: the codec's own choice (lossless, quality)
    TagStyle tags;
    int effort = -1;            // the encoder's compression_level; -1: its default
};

// The format called name ("wav", "flac", "ogg", "opus", "mp3"); nullptr for a name we do not write.
const AudioFormat* AudioFormatByName(std::string_view name);
// The names, for messages and the help: "opus, wav, flac, ogg or mp3".
std::string AudioFormatNames();
// The format whose files end in extension (without the dot; "m4a" for AAC in MP4), among the
// per-chapter formats and "m4b"; nullptr when we write no such file.
const AudioFormat* AudioFormatByExtension(std::string_view extension);
// The book in one file: "m4b", "opus" or "mp3"; nullptr for another extension.
const AudioFormat* AudiobookFormatByExtension(std::string_view extension);
// The book's extensions, for messages and the help: "m4b, opus or mp3".
std::string AudiobookExtensions();
// How a chapter travels from a worker to the book file in format: the same codec, in a
// container that keeps every packet as it is, without tags.
const AudioFormat& ChapterStreamFormat(const AudioFormat& book);

// The stream metadata key under which a chapter stream records how many samples, at the
// codec's rate, its encoder was given.
inline constexpr const char* ChapterStreamSamples = "pathwend-samples";

// The samples the encoder of format puts before the first one it is given (AAC's 1024, LAME's 576
// and the 529 of its decoder), at the rate it encodes sampleRate at; 0 when the container keeps
// them itself (Ogg Opus's pre-skip) or the codec has none. Throws std::runtime_error when FFmpeg
// lacks the encoder.
int EncoderDelay(const AudioFormat& format, int sampleRate);

// A chapter mark: where it starts, in samples of the writer's sample rate, and its title (UTF-8).
struct AudioChapterMark {
    int64_t start = 0;
    std::string title;
};

// What a player shows; every format we write keeps all of it.
struct AudioTags {
    std::string title, album, artist; // UTF-8; the artist is the album artist too
    int track = 0, tracks = 0;        // counted from 1; tracks: how many the album has
    std::string genre, date, comment;
    // Every voice heard, as credited ("Flite, voice flite:rms"), the narration's first: MP4 keeps
    // them as the narrator, ID3 as TXXX NARRATOR, Vorbis comments as PERFORMER, a WAV file's INFO
    // list as ISTR (starring).
    std::vector<std::string> narrators;
    std::vector<unsigned char> coverJpeg; // empty: no cover
    // Chapter marks kept as Vorbis comments (CHAPTER000=0:01:02.345, CHAPTER000NAME=...), to the
    // millisecond, in samples of chapterRate; the other tag kinds leave them to the container.
    std::vector<AudioChapterMark> chapters;
    int chapterRate = 0;
    // The encoder's priming and padding around the samples a player plays (all at the codec's
    // rate), kept for MP4 as iTunes's iTunSMPB beside the edit list; 0 samples: none.
    struct Gapless {
        int priming = 0, padding = 0;
        int64_t samples = 0;
    } gapless;
};

class AudioFileWriter {
  public:
    // Creates path (replacing a file or link of that name, never writing through a link) and
    // writes the header, with the chapter marks (which must start at 0 and rise) where the
    // container keeps them. totalSamples, when known (else 0), is how many samples will be
    // written: the last mark ends there, and a chapter stream (ChapterStreamFormat) records it
    // for the join (ChapterStreamSamples), since the codec's last frame hides it. Throws
    // std::runtime_error naming displayName when the file cannot be created or the codec refuses.
    AudioFileWriter(const std::string& path, const std::string& displayName, const AudioFormat& format,
                    int sampleRate, std::span<const AudioChapterMark> chapters = {}, int64_t totalSamples = 0);
    // Closes the file without the checks of Finish (after an error, say); the file stays.
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // Encodes samples. Throws std::runtime_error when the file cannot be written (a full disk).
    void Write(std::span<const int16_t> samples);
    // Completes the file and flushes it to the disk. Throws std::runtime_error when any of it
    // could not be written; the file must then be thrown away.
    void Finish();

  private:
    void WriteBlock(std::span<const int16_t> samples);
    void EncodeFrames(bool last);
    void Encode(AVFrame* frame);

    std::unique_ptr<MuxedFile> file_;
    AVCodecContext* codec_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int frameSize_ = 0;
    int64_t pts_ = 0;
};

// Writes tags into the complete file at path in the way of format's players (ID3v2.4 for MP3
// and beside the INFO list of a WAV file, Vorbis comments with a picture block for FLAC, Vorbis
// and Opus, MP4 items with covr). Throws std::runtime_error naming displayName on failure.
void WriteAudioTags(const std::string& path, const std::string& displayName, const AudioFormat& format,
                    const AudioTags& tags);

} // namespace pathwend
