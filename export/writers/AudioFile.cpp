/*
 * Encodes 16-bit mono samples into a muxed audio file and, as a separate later step, writes tags
 * into the finished file. Samples pass through the resampler into a queue, are cut there into
 * frames of the codec's size, and leave the encoder as packets for the MuxedFile. Finishing drains
 * these stages in that same order and has to come before tagging, because the tags are written by
 * TagLib, which opens the file again by its path. The format tables steer both halves: they name
 * the muxer, encoder and bit rate as well as the tag style.
 */
#include "export/writers/AudioFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/statvfs.h>
#include <unistd.h>

#include "export/writers/MuxedFile.h"

namespace pathwend {

namespace {

// The least effort libopus and LAME spend: the voice is synthesized so fast that at their
// default effort the encoding costs several times the speaking, and one clean synthetic voice
// loses little at these bit rates.
constexpr int OpusEffort = 0;
constexpr int LameEffort = 9;

// The per-chapter formats, the default first. The bit rates suit one voice at espeak-ng's rate.
constexpr std::array<AudioFormat, 5> Formats{{
    {"opus", "opus", "ogg", "libopus", 32000, TagStyle::Xiph, OpusEffort},
    {"wav", "wav", "wav", "pcm_s16le", 0, TagStyle::Riff},
    {"flac", "flac", "flac", "flac", 0, TagStyle::Xiph},
    {"ogg", "ogg", "ogg", "libvorbis", 0, TagStyle::Xiph},
    {"mp3", "mp3", "mp3", "libmp3lame", 64000, TagStyle::Id3, LameEffort},
}};
// Differs from M4b in name and extension alone. It is in neither Formats nor BookFormats, so the
// name lists leave it out and AudioFormatByExtension tests for it by hand.
constexpr AudioFormat M4a{"m4a", "m4a", "ipod", "aac", 64000, TagStyle::Mp4};
constexpr AudioFormat M4b{"m4b", "m4b", "ipod", "aac", 64000, TagStyle::Mp4};
// NUT keeps each packet and its timing exactly as the encoder made it.
constexpr AudioFormat AacStream{"aac-stream", "nut", "nut", "aac", 64000, TagStyle::None};
constexpr AudioFormat OpusStream{"opus-stream", "nut", "nut", "libopus", 32000, TagStyle::None, OpusEffort};
constexpr AudioFormat Mp3Stream{"mp3-stream", "nut", "nut", "libmp3lame", 64000, TagStyle::None, LameEffort};
// libvorbis's quality scale: 2 is plenty for one voice and costs little to encode.
constexpr int VorbisQuality = 2;
// Samples per frame for a codec that takes any number (PCM, Vorbis).
constexpr int AnyFrameSize = 4096;

// Points into Formats by position: 0 is opus and 4 is mp3. Reordering that table changes which
// formats a whole book can have.
const AudioFormat* const BookFormats[] = {&M4b, &Formats[0], &Formats[4]};

std::string NameList(std::span<const std::string_view> names) {
    std::string list;
    for (size_t i = 0; i < names.size(); ++i) {
        // The last separator is " or ", the earlier ones are commas: three names give "m4b, opus
        // or mp3", two give "a or b", and a single name stands alone.
        if (i > 0) list += i + 1 < names.size() ? ", " : " or ";
        list += names[i];
    }
    return list;
}

// The rate the codec takes closest above the samples' (Opus takes 24000 for 22050).
int CodecRate(const AVCodec& codec, int rate) {
    // A codec without a list sets no limit, so the samples' own rate is kept.
    if (!codec.supported_samplerates) return rate;
    int best = 0;
    for (const int* r = codec.supported_samplerates; *r; ++r) {
        if (*r == rate) return rate;
        // The test best < rate lets a rate above the wanted one replace a fallback from below. For
        // 22050 and the list 48000, 24000, 16000, best goes from 48000 to 24000 and stays there.
        if (*r > rate && (best == 0 || *r < best || best < rate)) best = *r;
        // The fallback while nothing higher has turned up: the highest rate below the wanted one.
        // For 96000 and a list that ends at 48000 the result is 48000.
        if (best == 0 || (best < rate && *r > best)) best = *r;
    }
    return best;
}

// Prefers the format the samples already have, so that the resampler need not change it. Otherwise
// the codec's first listed format is taken, and the resampler converts to that.
AVSampleFormat CodecSampleFormat(const AVCodec& codec) {
    if (!codec.sample_fmts) return AV_SAMPLE_FMT_S16;
    for (const AVSampleFormat* f = codec.sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_S16) return *f;
    return codec.sample_fmts[0];
}

} // namespace

const AudioFormat* AudioFormatByName(std::string_view name) {
    for (const AudioFormat& format : Formats)
        if (format.name == name) return &format;
    return nullptr;
}

std::string AudioFormatNames() {
    std::vector<std::string_view> names;
    for (const AudioFormat& format : Formats)
        names.push_back(format.name);
    return NameList(names);
}

// Looks among the per-chapter formats first, then at m4a, then among the book formats, where m4b
// is the one extension not yet tried. Returns null for an unknown extension.
const AudioFormat* AudioFormatByExtension(std::string_view extension) {
    for (const AudioFormat& format : Formats)
        if (format.extension == extension) return &format;
    if (extension == M4a.extension) return &M4a;
    return AudiobookFormatByExtension(extension);
}

const AudioFormat* AudiobookFormatByExtension(std::string_view extension) {
    for (const AudioFormat* format : BookFormats)
        if (format->extension == extension) return format;
    return nullptr;
}

std::string AudiobookExtensions() {
    std::vector<std::string_view> names;
    for (const AudioFormat* format : BookFormats)
        names.push_back(format->extension);
    return NameList(names);
}

// Compares encoders, not names, so that M4a and M4b both lead to AacStream. Whatever is neither
// aac nor libopus gets Mp3Stream; among BookFormats that is mp3 alone.
const AudioFormat& ChapterStreamFormat(const AudioFormat& book) {
    if (book.encoder == AacStream.encoder) return AacStream;
    if (book.encoder == OpusStream.encoder) return OpusStream;
    return Mp3Stream;
}

// Opens an encoder without feeding it, just to read its initial padding. Rate, sample format and
// bit rate are chosen as in AudioFileWriter's constructor, and must stay so for the figure to fit
// the files written there. The result counts samples at the codec's rate, which can differ from
// sampleRate.
int EncoderDelay(const AudioFormat& format, int sampleRate) {
    const std::string encoderName(format.encoder);
    // Other encoders are reported as 0 without being opened.
    if (encoderName != "aac" && encoderName != "libmp3lame") return 0;
    // The level holds for the whole process and stays lowered after this call.
    av_log_set_level(AV_LOG_FATAL); // the AAC encoder closed unused says "Qavg: nan" on the progress line
    const AVCodec* codec = avcodec_find_encoder_by_name(encoderName.c_str());
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!context) throw std::runtime_error("FFmpeg has no " + encoderName + " encoder");
    context->sample_rate = CodecRate(*codec, sampleRate);
    context->sample_fmt = CodecSampleFormat(*codec);
    av_channel_layout_default(&context->ch_layout, 1);
    context->time_base = {1, context->sample_rate};
    if (format.bitRate > 0) context->bit_rate = format.bitRate;
    // A refusal is kept as -1 until the context is freed; throwing here would leak it.
    const int delay = avcodec_open2(context, codec, nullptr) >= 0 ? context->initial_padding : -1;
    avcodec_free_context(&context);
    if (delay < 0) throw std::runtime_error("the " + encoderName + " encoder refuses the rate " + std::to_string(sampleRate));
    return delay;
}

// The order of the steps matters. The codec is opened before its parameters are copied to the
// stream, since opening fills in the frame size and the codec's header data. The stream's metadata
// and the chapters are set before Begin. The code after each call to Fail uses what was just
// checked, so it relies on Fail not returning. Both the chapter marks and totalSamples are passed
// on with sampleRate, the rate of the input, not the codec's.
AudioFileWriter::AudioFileWriter(const std::string& path, const std::string& displayName,
                                 const AudioFormat& format, int sampleRate,
                                 std::span<const AudioChapterMark> chapters, int64_t totalSamples)
    : file_(std::make_unique<MuxedFile>(path, displayName, format.muxer)) {
    const std::string encoderName(format.encoder);
    const AVCodec* codec = avcodec_find_encoder_by_name(encoderName.c_str());
    if (!codec) file_->Fail("FFmpeg has no " + encoderName + " encoder");
    codec_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!codec_ || !frame_ || !packet_) file_->Fail("out of memory");
    codec_->sample_rate = CodecRate(*codec, sampleRate);
    codec_->sample_fmt = CodecSampleFormat(*codec);
    av_channel_layout_default(&codec_->ch_layout, 1);
    codec_->time_base = {1, codec_->sample_rate};
    if (format.bitRate > 0) codec_->bit_rate = format.bitRate;
    if (format.effort >= 0) codec_->compression_level = format.effort;
    // FFmpeg's AAC encoder searches its quantizers at great cost by default; its fast coder
    // serves one voice as well at a fraction of the time.
    if (encoderName == "aac") av_opt_set(codec_->priv_data, "aac_coder", "fast", 0);
    // libvorbis takes a quality instead of a bit rate when this flag is set. The field is in
    // FFmpeg's lambda units, hence the factor: 118 * 2 = 236 for quality 2.
    if (encoderName == "libvorbis") {
        codec_->flags |= AV_CODEC_FLAG_QSCALE;
        codec_->global_quality = FF_QP2LAMBDA * VorbisQuality;
    }
    // Has to be set before the codec is opened: it makes the encoder put its headers in the
    // extradata, from where the stream's parameters take them, instead of in the packets.
    if (file_->NeedsGlobalHeader()) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int error = avcodec_open2(codec_, codec, nullptr); error < 0)
        file_->Fail("the " + encoderName + " encoder refuses: " + file_->Cause(error));
    // A codec with a fixed frame size must get exactly that many samples per frame, except perhaps
    // in the last one. libopus, for example, takes 480 at 24000 Hz, which is 20 ms.
    frameSize_ = codec_->frame_size > 0 && !(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)
                     ? codec_->frame_size
                     : AnyFrameSize;

    AVCodecParameters* parameters = avcodec_parameters_alloc();
    if (!parameters || avcodec_parameters_from_context(parameters, codec_) < 0) {
        avcodec_parameters_free(&parameters);
        file_->Fail("out of memory");
    }
    AVStream* stream = file_->AddStream(*parameters, codec_->sample_rate);
    avcodec_parameters_free(&parameters);
    // Records the length without the silence that may fill up the last frame, which the packets
    // alone do not tell. It is converted to the codec's rate: 441000 samples at 22050 become
    // 480000 at 24000.
    if (format.tags == TagStyle::None && totalSamples > 0) {
        const int64_t atCodecRate = av_rescale(totalSamples, codec_->sample_rate, sampleRate);
        av_dict_set(&stream->metadata, ChapterStreamSamples, std::to_string(atCodecRate).c_str(), 0);
    }
    file_->SetChapters(chapters, sampleRate, totalSamples);
    file_->Begin();

    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);
    // Set up even when rate and format already agree, so that WriteBlock has a single path.
    if (swr_alloc_set_opts2(&resampler_, &codec_->ch_layout, codec_->sample_fmt, codec_->sample_rate, &mono,
                            AV_SAMPLE_FMT_S16, sampleRate, 0, nullptr) < 0 ||
        swr_init(resampler_) < 0)
        file_->Fail("cannot convert the samples for the " + encoderName + " encoder");
    // Four frames are just the starting size; WriteBlock enlarges the queue before it writes.
    fifo_ = av_audio_fifo_alloc(codec_->sample_fmt, 1, frameSize_ * 4);
    if (!fifo_) file_->Fail("out of memory");
}

// Frees without draining: samples still in the resampler, the queue or the encoder are lost unless
// Finish ran before. The muxed file is a member and goes after this body, so it outlives the
// codec.
AudioFileWriter::~AudioFileWriter() {
    av_audio_fifo_free(fifo_);
    swr_free(&resampler_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&codec_);
}

void AudioFileWriter::Write(std::span<const int16_t> samples) {
    // A block at a time, so that the converted samples and the queue before the encoder stay in
    // the same small memory whatever the length of what is written.
    constexpr size_t Block = 8 * AnyFrameSize;
    // A block is 32768 samples: 70000 are written as 32768, 32768 and 4464. The comparison is
    // strict, so an exact multiple ends with a full block below and not with an empty one, which
    // WriteBlock would take as a request to flush.
    while (samples.size() > Block) {
        WriteBlock(samples.first(Block));
        samples = samples.subspan(Block);
    }
    WriteBlock(samples);
}

// Converts one block, queues the result and encodes the full frames it completes. An empty span
// flushes: swr_convert then gets a null input and hands out the samples the resampler has been
// holding back.
void AudioFileWriter::WriteBlock(std::span<const int16_t> samples) {
    const int count = static_cast<int>(samples.size());
    // An upper limit that includes what the resampler still holds, so it can be above zero for an
    // empty block. The queue is enlarged by this much on top of its present content.
    const int room = swr_get_out_samples(resampler_, count);
    if (room > 0 && av_audio_fifo_realloc(fifo_, av_audio_fifo_size(fifo_) + room) < 0)
        file_->Fail("out of memory");
    // At least one sample's worth of bytes, so that data() is a real pointer even when no output
    // is expected.
    std::vector<uint8_t> converted(static_cast<size_t>(std::max(room, 1)) *
                                   av_get_bytes_per_sample(codec_->sample_fmt));
    // One pointer is enough for planar formats too, because mono has a single plane.
    uint8_t* out = converted.data();
    const auto* in = reinterpret_cast<const uint8_t*>(samples.data());
    const int made = swr_convert(resampler_, &out, room, count > 0 ? &in : nullptr, count);
    if (made < 0) file_->Fail("cannot convert the samples");
    if (made > 0 && av_audio_fifo_write(fifo_, reinterpret_cast<void**>(&out), made) < made)
        file_->Fail("out of memory");
    EncodeFrames(false);
}

// Takes full frames off the queue and leaves a shorter rest for the next block, unless last is
// set. With frames of 480 and 1100 samples queued, two frames go out and 140 samples stay; with
// last set, those 140 make a third frame.
void AudioFileWriter::EncodeFrames(bool last) {
    while (av_audio_fifo_size(fifo_) >= frameSize_ || (last && av_audio_fifo_size(fifo_) > 0)) {
        const int take = std::min(frameSize_, av_audio_fifo_size(fifo_));
        // The encoder may still hold a reference to the previous frame's buffer, so each round
        // lets go of it and allocates a new one below.
        av_frame_unref(frame_);
        frame_->nb_samples = take;
        frame_->format = codec_->sample_fmt;
        frame_->sample_rate = codec_->sample_rate;
        av_channel_layout_default(&frame_->ch_layout, 1);
        // A last frame shorter than the codec takes is filled up with silence.
        const bool pad = take < frameSize_ && !(codec_->codec->capabilities &
                                                (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE));
        // Must precede the allocation, which sizes the buffer by nb_samples.
        if (pad) frame_->nb_samples = frameSize_;
        if (av_frame_get_buffer(frame_, 0) < 0) file_->Fail("out of memory");
        // The whole frame is silenced first, and the samples are then read over its beginning.
        if (pad) av_samples_set_silence(frame_->data, 0, frameSize_, 1, codec_->sample_fmt);
        if (av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame_->data), take) < take)
            file_->Fail("cannot convert the samples");
        // Time is counted in samples, which matches the codec's time base of 1 / sample_rate.
        // Silence added to fill a frame counts as well.
        frame_->pts = pts_;
        pts_ += frame_->nb_samples;
        Encode(frame_);
    }
}

// One frame in can mean no packet or several out, so packets are fetched until the encoder asks
// for more input. A null frame starts the draining: packets then come until the end is reported,
// and the encoder accepts no further frame.
void AudioFileWriter::Encode(AVFrame* frame) {
    if (const int error = avcodec_send_frame(codec_, frame); error < 0)
        file_->Fail("the encoder failed: " + file_->Cause(error));
    for (;;) {
        const int error = avcodec_receive_packet(codec_, packet_);
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return;
        if (error < 0) file_->Fail("the encoder failed: " + file_->Cause(error));
        // The muxer may have picked another time base for the stream: in one of 1/48000, the time
        // 480 at 24000 Hz becomes 960.
        av_packet_rescale_ts(packet_, codec_->time_base, file_->Stream()->time_base);
        file_->Write(packet_);
        av_packet_unref(packet_);
    }
}

// Each stage feeds the next, so they are emptied from the front: resampler, queue, encoder, file.
// In another order, late samples would reach a stage that is already closed. Nothing can be
// written afterwards, as the encoder has been drained.
void AudioFileWriter::Finish() {
    WriteBlock({}); // what the resampler still holds
    EncodeFrames(true);
    Encode(nullptr);
    file_->Finish();
}

namespace {

TagLib::String Utf8(const std::string& text) {
    return TagLib::String(text, TagLib::String::UTF8);
}

TagLib::ByteVector Bytes(const std::vector<unsigned char>& bytes) {
    return TagLib::ByteVector(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()));
}

// Whether the file system holding path has room left.
bool FreeSpace(const std::string& path) {
    // When the query itself fails the answer is yes, so that the error message does not blame a
    // full disk without evidence.
    struct statvfs info {};
    return ::statvfs(path.c_str(), &info) != 0 || info.f_bavail > 0;
}

// The credits in one text, for the fields that hold one.
std::string Credits(const AudioTags& tags) {
    // Two narrators give "A; B", none gives an empty text.
    std::string text;
    for (const std::string& narrator : tags.narrators)
        text += (text.empty() ? "" : "; ") + narrator;
    return text;
}

std::string TrackOfTracks(const AudioTags& tags) {
    return std::to_string(tags.track) + "/" + std::to_string(tags.tracks);
}

// What every tag kind holds under the same names.
void FillCommon(TagLib::Tag& tag, const AudioTags& tags) {
    tag.setTitle(Utf8(tags.title));
    tag.setAlbum(Utf8(tags.album));
    tag.setArtist(Utf8(tags.artist));
    tag.setGenre(Utf8(tags.genre));
    tag.setComment(Utf8(tags.comment));
}

void SetId3Text(TagLib::ID3v2::Tag& tag, const char* id, const std::string& text) {
    // addFrame appends, so the old frames go first; otherwise tagging a file again would leave two
    // of the same kind. The tag owns the new frame from then on, which is why nothing deletes it
    // here.
    tag.removeFrames(id);
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
    frame->setText(Utf8(text));
    tag.addFrame(frame);
}

void FillId3(TagLib::ID3v2::Tag& tag, const AudioTags& tags) {
    FillCommon(tag, tags);
    SetId3Text(tag, "TPE2", tags.artist);
    SetId3Text(tag, "TDRC", tags.date);
    SetId3Text(tag, "TRCK", TrackOfTracks(tags));
    // Frames with a free description share one ID, so they are searched by description and removed
    // one by one; removing by ID would take unrelated ones along.
    while (auto* old = TagLib::ID3v2::UserTextIdentificationFrame::find(&tag, "NARRATOR"))
        tag.removeFrame(old);
    // One value: ID3v2.4's lists of values reach few readers beyond the first.
    if (!tags.narrators.empty())
        tag.addFrame(new TagLib::ID3v2::UserTextIdentificationFrame("NARRATOR", Utf8(Credits(tags)),
                                                                    TagLib::String::UTF8));
    tag.removeFrames("APIC");
    if (!tags.coverJpeg.empty()) {
        auto* picture = new TagLib::ID3v2::AttachedPictureFrame;
        picture->setTextEncoding(TagLib::String::UTF8);
        picture->setMimeType("image/jpeg");
        picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        picture->setDescription("Cover");
        picture->setPicture(Bytes(tags.coverJpeg));
        tag.addFrame(picture);
    }
}

// A JPEG image's size and bits per pixel, from its frame header; zeros when it has none.
struct JpegSize {
    int width = 0, height = 0, depth = 0;
};
JpegSize JpegFrameSize(const std::vector<unsigned char>& jpeg) {
    // Segments after the start marker: FF, the marker, a big-endian length that counts itself.
    for (size_t at = 2; at + 9 < jpeg.size() && jpeg[at] == 0xFF;) {
        // In a frame header the length is followed by the precision (1 byte), height (2), width
        // (2) and number of components (1). A precision of 8 with 3 components gives a depth of
        // 24.
        const unsigned char marker = jpeg[at + 1];
        const size_t length = static_cast<size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3];
        // The start-of-frame markers C0 to CF, but for C4 (tables), C8 (reserved) and CC (tables).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return {jpeg[at + 7] << 8 | jpeg[at + 8], jpeg[at + 5] << 8 | jpeg[at + 6],
                    jpeg[at + 4] * jpeg[at + 9]};
        // The marker's own two bytes are not part of the length: a segment of length 17 is 19
        // bytes long.
        at += 2 + length;
    }
    return {};
}

// The caller owns the result. FillXiph and WriteAudioTags hand it straight to addPicture, which
// takes it over.
TagLib::FLAC::Picture* FlacPicture(const AudioTags& tags) {
    auto* picture = new TagLib::FLAC::Picture;
    picture->setType(TagLib::FLAC::Picture::FrontCover);
    picture->setMimeType("image/jpeg");
    picture->setDescription("Cover");
    const JpegSize size = JpegFrameSize(tags.coverJpeg);
    picture->setWidth(size.width);
    picture->setHeight(size.height);
    picture->setColorDepth(size.depth);
    picture->setData(Bytes(tags.coverJpeg));
    return picture;
}

void FillXiph(TagLib::Ogg::XiphComment& comment, const AudioTags& tags) {
    FillCommon(comment, tags);
    // With true as the last argument addField replaces the fields of that name, with false it adds
    // another. PERFORMER needs the second way, one field per narrator, and is therefore cleared
    // beforehand.
    comment.addField("ALBUMARTIST", Utf8(tags.artist), true);
    comment.addField("DATE", Utf8(tags.date), true);
    comment.addField("TRACKNUMBER", Utf8(std::to_string(tags.track)), true);
    comment.addField("TRACKTOTAL", Utf8(std::to_string(tags.tracks)), true);
    comment.removeFields("PERFORMER");
    for (const std::string& narrator : tags.narrators)
        comment.addField("PERFORMER", Utf8(narrator), false);
    comment.removeAllPictures();
    if (!tags.coverJpeg.empty()) comment.addPicture(FlacPicture(tags));
    // Numbering starts at CHAPTER000. With a chapterRate of 0 the positions cannot be turned into
    // times, and no chapters are written.
    for (size_t i = 0; i < tags.chapters.size() && tags.chapterRate > 0; ++i) {
        char key[32], time[40];
        std::snprintf(key, sizeof key, "CHAPTER%03zu", i);
        // Half the rate is added to round to the nearest millisecond: sample 100 at 22050 Hz lies
        // at 4.54 ms and becomes 5. Sample 82687500 gives 3750000 ms, written as 01:02:30.000.
        const int64_t ms = (tags.chapters[i].start * 1000 + tags.chapterRate / 2) / tags.chapterRate;
        std::snprintf(time, sizeof time, "%02lld:%02lld:%02lld.%03lld",
                      static_cast<long long>(ms / 3'600'000), static_cast<long long>(ms / 60'000 % 60),
                      static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
        comment.addField(key, time, true);
        comment.addField(std::string(key) + "NAME", Utf8(tags.chapters[i].title), true);
    }
}

void FillMp4(TagLib::MP4::Tag& tag, const AudioTags& tags) {
    FillCommon(tag, tags);
    tag.setItem("aART", TagLib::StringList(Utf8(tags.artist)));
    tag.setItem("\251day", TagLib::StringList(Utf8(tags.date)));
    tag.setItem("trkn", TagLib::MP4::Item(tags.track, tags.tracks));
    tag.setItem("stik", TagLib::MP4::Item(static_cast<unsigned char>(2))); // media kind: audiobook
    tag.setItem("\251nrt", TagLib::StringList(Utf8(Credits(tags))));
    tag.removeItem("covr");
    if (!tags.coverJpeg.empty()) {
        TagLib::MP4::CoverArtList covers;
        covers.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::JPEG, Bytes(tags.coverJpeg)));
        tag.setItem("covr", TagLib::MP4::Item(covers));
    }
    // iTunes's own account of the priming and padding, for players that read it instead of the
    // edit list: " 00000000 priming padding samples" and eight more zero fields, in hexadecimal.
    if (tags.gapless.samples > 0) {
        // The text takes 116 characters, so it fits. A priming of 1024 appears as 00000400; the
        // sample count has 16 digits where the other fields have 8.
        char smpb[160];
        std::snprintf(smpb, sizeof smpb, " 00000000 %08X %08X %016llX%s",
                      static_cast<unsigned>(tags.gapless.priming),
                      static_cast<unsigned>(tags.gapless.padding),
                      static_cast<unsigned long long>(tags.gapless.samples),
                      " 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000");
        tag.setItem("----:com.apple.iTunes:iTunSMPB", TagLib::StringList(TagLib::String(smpb)));
    }
}

// TagLib names a WAV file's ID3 chunk "ID3 "; ExifTool finds only "id3 ", the name mutagen writes
// too, and TagLib and FFmpeg read either. Renames the chunk in place; false when it cannot.
bool LowerCaseId3Chunk(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    bool renamed = false;
    unsigned char header[8];
    // The first chunk follows the 12 bytes of "RIFF", size and "WAVE". A short read, as at the end
    // of the file, ends the search with nothing renamed.
    for (off_t at = 12; ::pread(fd, header, sizeof header, at) == static_cast<ssize_t>(sizeof header);) {
        // Little-endian. The top byte is widened before the shift, as a value of 128 or more would
        // otherwise run into the sign bit of an int.
        const uint32_t size =
            header[4] | header[5] << 8 | header[6] << 16 | static_cast<uint32_t>(header[7]) << 24;
        if (std::memcmp(header, "ID3 ", 4) == 0) {
            // The new name is as long as the old one, so no size or offset in the file changes.
            renamed = ::pwrite(fd, "id3 ", 4, at) == 4;
            break;
        }
        // Chunks start at even offsets, and the filler byte is not counted in the size: one of 45
        // bytes at offset 12 is followed by the next at 12 + 8 + 45 + 1 = 66.
        at += 8 + static_cast<off_t>(size) + (size & 1);
    }
    return ::close(fd) == 0 && renamed;
}

// Writes the tags into the file of TagLib's type File; fill sets them on the file's tag.
template <class File, class Fill, class Save>
bool Tag(const std::string& path, Fill fill, Save save) {
    // The file object lives just as long as this call, so the path is closed again before the
    // caller reopens it to rename a chunk or to check the result.
    File file(path.c_str());
    if (!file.isValid()) return false;
    fill(file);
    return save(file);
}

} // namespace

// Picks the TagLib class by tag style, fills and saves the tags, then reads the title back and
// syncs the file to disk. A failure in any of these steps ends in one std::runtime_error that
// names displayName, not path.
void WriteAudioTags(const std::string& path, const std::string& displayName, const AudioFormat& format,
                    const AudioTags& tags) {
    using namespace TagLib;
    bool saved = true;
    switch (format.tags) {
    // Returns before the check and the sync as well, so a chapter stream is not flushed to disk
    // here.
    case TagStyle::None:
        return;
    case TagStyle::Id3:
        saved = Tag<MPEG::File>(
            path, [&](MPEG::File& f) { FillId3(*f.ID3v2Tag(true), tags); },
            [](MPEG::File& f) { return f.save(MPEG::File::ID3v2, File::StripOthers, ID3v2::v4); });
        break;
    case TagStyle::Riff:
        saved = Tag<RIFF::WAV::File>(
            path,
            [&](RIFF::WAV::File& f) {
                // The tags go in twice, as ID3 and as the INFO list of RIFF, for readers that know
                // just one of them. INFO gets no cover and no track total.
                FillId3(*f.ID3v2Tag(), tags);
                RIFF::Info::Tag& info = *f.InfoTag();
                FillCommon(info, tags);
                info.setTrack(static_cast<unsigned>(tags.track));
                info.setFieldText("ICRD", Utf8(tags.date));
                info.setFieldText("ISTR", Utf8(Credits(tags)));
            },
            [](RIFF::WAV::File& f) { return f.save(RIFF::WAV::File::AllTags, File::StripOthers, ID3v2::v4); });
        // Comes after the save, which writes the chunk under TagLib's name, and is skipped when
        // that failed.
        saved = saved && LowerCaseId3Chunk(path);
        break;
    case TagStyle::Xiph:
        // Three containers carry the same comment fields, but TagLib has a class for each. The
        // encoder tells them apart, since Opus and Vorbis share the ogg muxer.
        if (format.encoder == "flac")
            saved = Tag<FLAC::File>(
                path,
                [&](FLAC::File& f) {
                    FillXiph(*f.xiphComment(true), tags);
                    // FLAC keeps pictures in blocks of their own. The one FillXiph put into the
                    // comment is taken out again, so that the cover is stored once, in its block.
                    f.xiphComment()->removeAllPictures();
                    f.removePictures();
                    if (!tags.coverJpeg.empty()) f.addPicture(FlacPicture(tags));
                },
                [](FLAC::File& f) { return f.save(); });
        else if (format.encoder == "libopus")
            saved = Tag<Ogg::Opus::File>(
                path, [&](Ogg::Opus::File& f) { FillXiph(*f.tag(), tags); }, [](Ogg::Opus::File& f) { return f.save(); });
        else
            saved = Tag<Ogg::Vorbis::File>(
                path, [&](Ogg::Vorbis::File& f) { FillXiph(*f.tag(), tags); },
                [](Ogg::Vorbis::File& f) { return f.save(); });
        break;
    case TagStyle::Mp4:
        saved = Tag<MP4::File>(
            path, [&](MP4::File& f) { FillMp4(*f.tag(), tags); }, [](MP4::File& f) { return f.save(); });
        break;
    }
    // TagLib does not check every write: a file that does not read back whole was cut short.
    const FileRef check(path.c_str());
    // isNull is tested before tag() is used, because a file that cannot be read has no tag to ask.
    if (!saved || check.isNull() || check.tag()->title() != Utf8(tags.title))
        throw std::runtime_error("Cannot write " + displayName + ": its tags could not be saved" +
                                 (FreeSpace(path) ? "" : " (" + std::string(std::strerror(ENOSPC)) + ")"));
    // fsync works on the file and not on one descriptor's writes, so a read-only one also flushes
    // what TagLib wrote.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        // Saved at once, because close may overwrite errno.
        const int error = errno;
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("Cannot write " + displayName + ": " + std::strerror(error));
    }
    ::close(fd);
}

} // namespace pathwend
