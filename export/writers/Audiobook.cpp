#include "export/writers/Audiobook.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "export/writers/MuxedFile.h"

namespace pathwend {

namespace {

constexpr int PollEvery = 500; // packets
// The samples an MP3 decoder puts before the encoder's first: the Info tag's padding counts them
// too, in its 12 bits.
constexpr int64_t Mp3DecoderDelay = 529;
constexpr int64_t Mp3MostPadding = 4095 - Mp3DecoderDelay;

// One chapter stream, read packet by packet in samples of its own rate. NUT keeps each packet's
// time but not always its duration: that is the step to the next packet's time.
class StreamReader {
  public:
    StreamReader(const std::string& path, const std::string& displayName) {
        if (avformat_open_input(&input_, path.c_str(), nullptr, nullptr) < 0 || input_->nb_streams != 1)
            throw std::runtime_error("Cannot write " + displayName + ": a spoken chapter cannot be read back");
        packet_ = av_packet_alloc();
        next_ = av_packet_alloc();
        if (!packet_ || !next_) throw std::runtime_error("Cannot write " + displayName + ": out of memory");
        haveNext_ = av_read_frame(input_, next_) >= 0;
    }
    ~StreamReader() {
        av_packet_free(&packet_);
        av_packet_free(&next_);
        avformat_close_input(&input_);
    }
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    const AVCodecParameters& Parameters() const { return *input_->streams[0]->codecpar; }
    int Rate() const { return Parameters().sample_rate; }
    // The samples the chapter's encoder was given; 0 when the stream does not say.
    int64_t Samples() const {
        const AVDictionaryEntry* entry =
            av_dict_get(input_->streams[0]->metadata, ChapterStreamSamples, nullptr, 0);
        return entry ? std::strtoll(entry->value, nullptr, 10) : 0;
    }
    // The next packet and its duration in samples of Rate(); nullptr at the end.
    AVPacket* Next(int64_t& duration) {
        if (!haveNext_) return nullptr;
        av_packet_unref(packet_);
        av_packet_move_ref(packet_, next_);
        haveNext_ = av_read_frame(input_, next_) >= 0;
        const AVRational base = input_->streams[0]->time_base;
        if (packet_->duration > 0)
            duration = av_rescale_q(packet_->duration, base, {1, Rate()});
        else if (haveNext_ && next_->pts != AV_NOPTS_VALUE && packet_->pts != AV_NOPTS_VALUE)
            duration = av_rescale_q(next_->pts - packet_->pts, base, {1, Rate()});
        // else: the last packet lasts as long as the one before it
        return packet_;
    }

  private:
    AVFormatContext* input_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVPacket* next_ = nullptr;
    bool haveNext_ = false;
};

// Sets the samples a decoder drops at the start and at the end of packet's frame.
void SetSkipSamples(AVPacket* packet, int64_t start, int64_t end, const std::string& displayName) {
    size_t size = 0;
    uint8_t* skip = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    if (!skip || size < 10) skip = av_packet_new_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, 10);
    if (!skip) throw std::runtime_error("Cannot write " + displayName + ": out of memory");
    AV_WL32(skip, static_cast<uint32_t>(start));
    AV_WL32(skip + 4, static_cast<uint32_t>(end));
    skip[8] = skip[9] = 0;
}

} // namespace

void WriteAudiobook(const std::string& path, const std::string& displayName, const AudioFormat& format,
                    std::span<const ChapterStream> chapters, const AudioTags& tags,
                    const std::function<void()>& poll) {
    if (chapters.empty()) throw std::runtime_error("Cannot write " + displayName + ": no chapter was spoken");
    // The header holds the marks, so the chapters' lengths come first: a pass over the packets.
    std::vector<AudioChapterMark> marks;
    int64_t total = 0, frame = 0, lastChapter = 0, lastSamples = 0, lastPacket = 0;
    int rate = 0;
    for (const ChapterStream& chapter : chapters) {
        poll();
        StreamReader reader(chapter.path, displayName);
        if (rate == 0) rate = reader.Rate();
        if (reader.Rate() != rate) throw std::runtime_error("Cannot write " + displayName + ": chapters differ in rate");
        marks.push_back({total, chapter.title});
        lastChapter = 0;
        lastSamples = reader.Samples();
        for (int64_t duration = 0; reader.Next(duration);) {
            total += duration;
            lastChapter += duration;
            lastPacket = duration;
            frame = std::max(frame, duration);
        }
    }

    // Every chapter opens with its encoder's priming, so its first sample comes that long after its
    // first packet. The book's first packet starts that long before zero: MP4's edit list then
    // skips the priming, and MP3's Info tag says how much of it the decoder drops. The last
    // chapter's last frame is cut to its last sample (the edit list's end, the Info tag's
    // padding), so that the book ends with its last sample too.
    const int delay = EncoderDelay(format, rate);
    const bool mp3 = format.muxer == "mp3";
    int64_t padding = delay > 0 && lastSamples > 0 ? lastChapter - delay - lastSamples : 0;
    // MP4's last frame is shortened by it (LAME's flush may add whole frames: the Info tag says so).
    if (padding < 0 || padding > (mp3 ? Mp3MostPadding : lastPacket - 1)) padding = 0; // left whole
    // MP3 keeps no times: its timeline starts with the first packet, priming and all, and
    // players (FFmpeg, mpv) place the first sample a whole delay after it. Its marks are given on
    // that timeline, each at its chapter's first sample; MP4's edit list starts the timeline at
    // the first sample itself.
    const int64_t timeline = mp3 ? delay : 0;
    for (AudioChapterMark& mark : marks)
        mark.start += timeline;
    MuxedFile file(path, displayName, format.muxer);
    {
        const StreamReader first(chapters.front().path, displayName);
        AVCodecParameters* parameters = file.AddStream(first.Parameters(), rate)->codecpar;
        parameters->frame_size = static_cast<int>(frame);
        parameters->initial_padding = delay;
    }
    // libavformat writes Ogg's chapter comments rounded to the second (FFmpeg 5.1): the tags
    // write them to the millisecond instead.
    const bool marksInTags = format.tags == TagStyle::Xiph;
    if (!marksInTags) file.SetChapters(marks, rate, total - delay - padding + timeline);
    file.Begin();
    const AVRational samples{1, rate};
    int64_t at = -delay;
    const int64_t end = total - delay;
    int count = 0;
    for (const ChapterStream& chapter : chapters) {
        poll();
        StreamReader reader(chapter.path, displayName);
        int64_t duration = 0;
        while (AVPacket* packet = reader.Next(duration)) {
            const bool first = at == -delay, last = at + duration == end;
            packet->pts = packet->dts = av_rescale_q(at, samples, file.Stream()->time_base);
            packet->duration =
                av_rescale_q(duration - (last && !mp3 ? padding : 0), samples, file.Stream()->time_base);
            packet->pos = -1;
            // The MP3 muxer takes the delay for the Info tag from the first packet's skip, the
            // padding from the last one's.
            if (mp3 && delay > 0 && (first || last))
                SetSkipSamples(packet, first ? delay : 0, last ? padding : 0, displayName);
            at += duration;
            file.Write(packet);
            if (++count % PollEvery == 0) poll();
        }
    }
    file.Finish();
    AudioTags withMarks = tags;
    if (marksInTags) {
        withMarks.chapters = std::move(marks);
        withMarks.chapterRate = rate;
    }
    if (format.tags == TagStyle::Mp4 && delay > 0)
        withMarks.gapless = {delay, static_cast<int>(padding), total - delay - padding};
    WriteAudioTags(path, displayName, format, withMarks);
}

} // namespace pathwend
