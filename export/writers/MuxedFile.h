#pragma once
// One file that libavformat writes into through a descriptor of ours: created without following
// links, flushed to the disk at the end, and every failure told in the system's own words.
#include <cstdint>
#include <span>
#include <string>

#include "export/writers/AudioFile.h"

struct AVCodecParameters;
struct AVFormatContext;
struct AVPacket;
struct AVStream;

namespace pathwend {

class MuxedFile {
  public:
    // Creates path (replacing a file or link of that name) for libavformat's muxer. Throws
    // std::runtime_error naming displayName.
    MuxedFile(const std::string& path, const std::string& displayName, std::string_view muxer);
    ~MuxedFile(); // closes without the checks of Finish; the file stays
    MuxedFile(const MuxedFile&) = delete;
    MuxedFile& operator=(const MuxedFile&) = delete;

    // The one audio stream, its codec described by parameters, timed in 1/sampleRate.
    AVStream* AddStream(const AVCodecParameters& parameters, int sampleRate);
    // Chapter marks in samples of sampleRate, the last one ending at totalSamples; before Begin.
    void SetChapters(std::span<const AudioChapterMark> chapters, int sampleRate, int64_t totalSamples);
    bool NeedsGlobalHeader() const;
    void Begin();                   // the header
    void Write(AVPacket* packet);   // one packet of the stream, timed in the stream's time base
    void Finish();                  // the trailer, then flushed to the disk and closed
    AVStream* Stream() const { return stream_; }
    [[noreturn]] void Fail(const std::string& what) const;
    // The cause of a failed libavformat call: the system's error when a write failed, else FFmpeg's.
    std::string Cause(int averror) const;

  private:
    static int WritePacket(void* opaque, uint8_t* data, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);

    std::string displayName_;
    int fd_ = -1;
    int lastErrno_ = 0;
    AVFormatContext* muxer_ = nullptr;
    AVStream* stream_ = nullptr;
};

} // namespace pathwend
