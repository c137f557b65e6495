#include "app/export/Mastering.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

namespace pathwend {

namespace {

// Samples at or below this (-66 dBFS) count as the voice's silence at the ends of a chapter.
constexpr int SilenceLevel = 16;
// Samples handed to the filters at a time.
constexpr size_t FilterBlock = 8192;
// A result this close to the target needs no second pass.
constexpr double RmsToleranceDb = 0.3;
// A short chapter with loud peaks may need a few: each pass lifts the gain by what the limiter took.
constexpr int MaxPasses = 6;

// gain (dB), then the limiter: a chain of FFmpeg's filters over 16-bit mono samples.
class LimiterChain {
  public:
    LimiterChain(int sampleRate, double gainDb) : sampleRate_(sampleRate) {
        graph_ = avfilter_graph_alloc();
        if (!graph_) Fail();
        const std::string source = "sample_rate=" + std::to_string(sampleRate) + ":sample_fmt=s16:channel_layout=mono";
        if (avfilter_graph_create_filter(&source_, avfilter_get_by_name("abuffer"), "in", source.c_str(), nullptr,
                                         graph_) < 0 ||
            avfilter_graph_create_filter(&sink_, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr,
                                         graph_) < 0)
            Fail();
        // The limiter's look-ahead is compensated (latency), and it must not lift the level
        // back up afterwards (level=0): the gain before it sets the loudness.
        const std::string chain = "volume=volume=" + std::to_string(gainDb) +
                                  "dB:precision=float,alimiter=limit=" + std::to_string(std::pow(10, LimitDb / 20)) +
                                  ":attack=5:release=80:level=0:latency=1,aformat=sample_fmts=s16";
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        if (!outputs || !inputs) Fail();
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink_;
        const int parsed = avfilter_graph_parse_ptr(graph_, chain.c_str(), &inputs, &outputs, nullptr);
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        if (parsed < 0 || avfilter_graph_config(graph_, nullptr) < 0) Fail();
        frame_ = av_frame_alloc();
        if (!frame_) Fail();
    }
    ~LimiterChain() {
        av_frame_free(&frame_);
        avfilter_graph_free(&graph_);
    }
    LimiterChain(const LimiterChain&) = delete;
    LimiterChain& operator=(const LimiterChain&) = delete;

    // Runs samples through, appending the result to out.
    void Run(std::span<const int16_t> samples, std::vector<int16_t>& out) {
        int64_t pts = 0;
        for (size_t at = 0; at < samples.size(); at += FilterBlock) {
            const size_t count = std::min(FilterBlock, samples.size() - at);
            AVFrame* in = av_frame_alloc();
            if (!in) Fail();
            in->format = AV_SAMPLE_FMT_S16;
            in->sample_rate = sampleRate_;
            av_channel_layout_default(&in->ch_layout, 1);
            in->nb_samples = static_cast<int>(count);
            in->pts = pts;
            pts += static_cast<int64_t>(count);
            if (av_frame_get_buffer(in, 0) < 0) {
                av_frame_free(&in);
                Fail();
            }
            std::copy_n(samples.data() + at, count, reinterpret_cast<int16_t*>(in->data[0]));
            const int added = av_buffersrc_add_frame(source_, in);
            av_frame_free(&in);
            if (added < 0) Fail();
            Drain(out);
        }
        if (av_buffersrc_add_frame(source_, nullptr) < 0) Fail();
        Drain(out);
    }

  private:
    void Drain(std::vector<int16_t>& out) {
        while (av_buffersink_get_frame(sink_, frame_) >= 0) {
            const auto* data = reinterpret_cast<const int16_t*>(frame_->data[0]);
            out.insert(out.end(), data, data + frame_->nb_samples);
            av_frame_unref(frame_);
        }
    }
    [[noreturn]] static void Fail() {
        throw std::runtime_error("Cannot set up FFmpeg's loudness filters (volume, alimiter)");
    }

    int sampleRate_;
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    AVFrame* frame_ = nullptr;
};

double SumOfSquares(std::span<const int16_t> samples) {
    double sum = 0;
    for (const int16_t s : samples)
        sum += double(s) * s;
    return sum;
}

// The RMS in dBFS that the file will have once padded to length samples.
double PaddedRmsDb(std::span<const int16_t> samples, size_t length) {
    const double sum = SumOfSquares(samples);
    if (sum <= 0 || length == 0) return -std::numeric_limits<double>::infinity();
    return 10 * std::log10(sum / double(length) / (32768.0 * 32768.0));
}

} // namespace

double RmsDb(std::span<const int16_t> samples) {
    return PaddedRmsDb(samples, samples.size());
}

MasteredChapter MasterChapter(std::span<const int16_t> spoken, int sampleRate) {
    const auto loud = [](int16_t s) { return std::abs(int(s)) > SilenceLevel; };
    const auto first = std::find_if(spoken.begin(), spoken.end(), loud);
    const size_t head = static_cast<size_t>(std::lround(HeadSilenceSeconds * sampleRate));
    const size_t tail = static_cast<size_t>(std::lround(TailSilenceSeconds * sampleRate));
    MasteredChapter mastered;
    if (first == spoken.end()) {
        mastered.samples.assign(head + tail, 0);
        mastered.shift = static_cast<int64_t>(head);
        return mastered;
    }
    const auto last = std::find_if(spoken.rbegin(), spoken.rend(), loud).base();
    const std::span<const int16_t> voice(first, last);
    const size_t length = head + voice.size() + tail;

    // The gain that would bring the file to the target, then raised by what the limiter took.
    double gainDb = TargetRmsDb - PaddedRmsDb(voice, length);
    std::vector<int16_t> limited;
    for (int pass = 0; pass < MaxPasses; ++pass) {
        limited.clear();
        limited.reserve(voice.size());
        LimiterChain(sampleRate, gainDb).Run(voice, limited);
        limited.resize(voice.size(), 0); // the limiter's compensated look-ahead may leave a few short
        const double missing = TargetRmsDb - PaddedRmsDb(limited, length);
        if (std::abs(missing) <= RmsToleranceDb) break;
        gainDb += missing;
    }
    mastered.samples.reserve(length);
    mastered.samples.assign(head, 0);
    mastered.samples.insert(mastered.samples.end(), limited.begin(), limited.end());
    mastered.samples.resize(length, 0);
    mastered.shift = static_cast<int64_t>(head) - (first - spoken.begin());
    return mastered;
}

} // namespace pathwend
