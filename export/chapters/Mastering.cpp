#include "export/chapters/Mastering.h"

#include "export/chapters/LargePages.h"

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
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace pathwend {

namespace {

// Samples at or below this (-66 dBFS) count as the voice's silence at the ends of a chapter.
constexpr int SilenceLevel = 16;
// Samples handed to the filters at a time.
constexpr int FilterBlock = 8192;
// The limiter's look-ahead and the time it takes to give the level back after a peak (ms).
constexpr double AttackMs = 5;
constexpr double ReleaseMs = 50;
// Room around each stretch the limiter is given, beyond its own look-ahead and release (ms).
constexpr double GuardMs = 5;
// Stretches closer than this (ms) go to the limiter as one.
constexpr double JoinMs = 20;
// How far below the target the limiter may take the level before the gain is raised for it.
constexpr double RmsToleranceDb = 0.75;
// A short chapter with loud peaks may need another pass: each one lifts the gain by what the
// limiter took.
constexpr int MaxPasses = 4;

// FFmpeg's look-ahead limiter over mono samples in [-1, 1], its look-ahead compensated.
class Limiter {
  public:
    explicit Limiter(int sampleRate) : sampleRate_(sampleRate) {
        graph_ = avfilter_graph_alloc();
        if (!graph_) Fail();
        const std::string source = "sample_rate=" + std::to_string(sampleRate) + ":sample_fmt=dbl:channel_layout=mono";
        if (avfilter_graph_create_filter(&source_, avfilter_get_by_name("abuffer"), "in", source.c_str(), nullptr,
                                         graph_) < 0 ||
            avfilter_graph_create_filter(&sink_, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr,
                                         graph_) < 0)
            Fail();
        // It must not lift the level back up afterwards (level=0): the gain before it sets the
        // loudness.
        const std::string chain = "alimiter=limit=" + std::to_string(std::pow(10, LimitDb / 20)) +
                                  ":attack=" + std::to_string(AttackMs) + ":release=" + std::to_string(ReleaseMs) +
                                  ":level=0:latency=1,aformat=sample_fmts=dbl";
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        if (!outputs || !inputs) {
            avfilter_inout_free(&inputs);
            avfilter_inout_free(&outputs);
            Fail();
        }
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
    ~Limiter() {
        av_frame_free(&frame_);
        avfilter_graph_free(&graph_);
    }
    Limiter(const Limiter&) = delete;
    Limiter& operator=(const Limiter&) = delete;

    // Limits samples in place (the whole stream: the limiter is flushed at the end).
    void Run(std::span<double> samples) {
        size_t done = 0;
        int64_t pts = 0;
        for (size_t at = 0; at < samples.size(); at += FilterBlock) {
            const int count = static_cast<int>(std::min<size_t>(FilterBlock, samples.size() - at));
            AVFrame* in = av_frame_alloc();
            if (!in) Fail();
            in->format = AV_SAMPLE_FMT_DBL;
            in->sample_rate = sampleRate_;
            av_channel_layout_default(&in->ch_layout, 1);
            in->nb_samples = count;
            in->pts = pts;
            pts += count;
            if (av_frame_get_buffer(in, 0) < 0) {
                av_frame_free(&in);
                Fail();
            }
            std::copy_n(samples.data() + at, count, reinterpret_cast<double*>(in->data[0]));
            const int added = av_buffersrc_add_frame(source_, in);
            av_frame_free(&in);
            if (added < 0) Fail();
            Drain(samples, done);
        }
        if (av_buffersrc_add_frame(source_, nullptr) < 0) Fail();
        Drain(samples, done);
        // The compensated look-ahead may leave a few at the end short: they were below the limit.
    }

  private:
    // Output never runs ahead of input, so it can go back into the same samples.
    void Drain(std::span<double> samples, size_t& done) {
        while (av_buffersink_get_frame(sink_, frame_) >= 0) {
            const auto* data = reinterpret_cast<const double*>(frame_->data[0]);
            const size_t count = std::min(static_cast<size_t>(frame_->nb_samples), samples.size() - done);
            std::copy_n(data, count, samples.data() + done);
            done += count;
            av_frame_unref(frame_);
        }
    }
    [[noreturn]] static void Fail() { throw std::runtime_error("Cannot set up FFmpeg's limiter (alimiter)"); }

    int sampleRate_;
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    AVFrame* frame_ = nullptr;
};

struct Stretch {
    size_t begin, end;
};

// The sample loops below are written for the vectorizer: no calls, no early exits.
int64_t SumOfSquares(std::span<const int16_t> samples) {
    int64_t sum = 0;
    for (const int16_t s : samples)
        sum += int32_t(s) * s;
    return sum;
}

double PowerDb(double sumOfSquares, size_t length) {
    if (sumOfSquares <= 0 || length == 0) return -std::numeric_limits<double>::infinity();
    return 10 * std::log10(sumOfSquares / double(length) / (32768.0 * 32768.0));
}

int PeakOf(std::span<const int16_t> samples) {
    int peak = 0;
    for (const int16_t s : samples)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

// The stretches of voice around every sample that gain would take past the limit: from the
// limiter's look-ahead before it to its release after it, close ones joined.
std::vector<Stretch> LoudStretches(std::span<const int16_t> voice, double gain, int sampleRate) {
    const double ceiling = std::pow(10, LimitDb / 20) * 32768.0 / gain;
    const int above = ceiling >= 32768 ? 32768 : static_cast<int>(std::floor(ceiling));
    const auto ms = [sampleRate](double m) { return static_cast<size_t>(std::ceil(m * sampleRate / 1000)); };
    const size_t before = ms(AttackMs + GuardMs), after = ms(AttackMs + ReleaseMs + GuardMs), join = ms(JoinMs);
    constexpr size_t Block = 256; // most blocks hold no peak and are passed over whole
    std::vector<Stretch> stretches;
    for (size_t block = 0; block < voice.size(); block += Block) {
        const std::span<const int16_t> part = voice.subspan(block, std::min(Block, voice.size() - block));
        if (PeakOf(part) <= above) continue;
        for (size_t i = block; i < block + part.size(); ++i) {
            if (std::abs(int(voice[i])) <= above) continue;
            const size_t begin = i > before ? i - before : 0;
            const size_t end = std::min(voice.size(), i + after);
            if (!stretches.empty() && begin <= stretches.back().end + join)
                stretches.back().end = end;
            else
                stretches.push_back({begin, end});
        }
    }
    return stretches;
}

// Rounded to the nearest sample and kept in range.
int16_t ToSample(float value) {
    const auto rounded = static_cast<int32_t>(value + (value < 0 ? -0.5f : 0.5f));
    return static_cast<int16_t>(std::clamp(rounded, -32768, 32767));
}

void Amplify(std::span<int16_t> samples, float gain) {
    for (int16_t& s : samples)
        s = ToSample(float(s) * gain);
}

} // namespace

double RmsDb(std::span<const int16_t> samples) {
    return PowerDb(double(SumOfSquares(samples)), samples.size());
}

MasteredChapter MasterChapter(std::vector<int16_t> spoken, int sampleRate) {
    const auto loud = [](int16_t s) { return std::abs(int(s)) > SilenceLevel; };
    const size_t head = static_cast<size_t>(std::lround(HeadSilenceSeconds * sampleRate));
    const size_t tail = static_cast<size_t>(std::lround(TailSilenceSeconds * sampleRate));
    const size_t begin = std::find_if(spoken.begin(), spoken.end(), loud) - spoken.begin();
    if (begin == spoken.size()) {
        spoken.assign(head + tail, 0);
        return {std::move(spoken), static_cast<int64_t>(head), 0};
    }
    const size_t end = std::find_if(spoken.rbegin(), spoken.rend(), loud).base() - spoken.begin();
    const std::span<const int16_t> voice(spoken.data() + begin, end - begin);
    const size_t length = head + voice.size() + tail;
    const double voicePower = double(SumOfSquares(voice));

    // The gain brings the file to the target. The limiter then takes only the stretches around
    // the peaks that gain carries past the limit (elsewhere it would hand the samples back
    // unchanged); should it take too much of the level, the gain is raised by that and it runs again.
    double gainDb = TargetRmsDb - PowerDb(voicePower, length);
    std::vector<double> limited;
    std::vector<Stretch> stretches;
    for (int pass = 0;; ++pass) {
        const double gain = std::pow(10, gainDb / 20);
        stretches = LoudStretches(voice, gain, sampleRate);
        size_t total = 0;
        for (const Stretch& s : stretches)
            total += s.end - s.begin;
        if (total > limited.capacity()) {
            limited.reserve(total);
            AdviseLargePages(limited.data(), total * sizeof(double));
        }
        limited.resize(total);
        double powerBefore = 0;
        double* to = limited.data();
        for (const Stretch& s : stretches) {
            const std::span<const int16_t> part = voice.subspan(s.begin, s.end - s.begin);
            for (size_t i = 0; i < part.size(); ++i)
                to[i] = part[i] * (gain / 32768.0);
            to += part.size();
            powerBefore += double(SumOfSquares(part));
        }
        Limiter(sampleRate).Run(limited);
        double powerAfter = 0;
        for (const double v : limited)
            powerAfter += v * v;
        const double power = (voicePower - powerBefore) * gain * gain + powerAfter * 32768.0 * 32768.0;
        const double missing = TargetRmsDb - PowerDb(power, length);
        if (missing <= RmsToleranceDb || pass + 1 == MaxPasses) break;
        gainDb += missing;
    }

    // The voice moves to its place after the head pause, in the samples' own memory.
    const auto gain = static_cast<float>(std::pow(10, gainDb / 20));
    const size_t count = voice.size();
    spoken.resize(std::max(spoken.size(), head + count)); // a head pause longer than the lead-in
    std::memmove(spoken.data() + head, spoken.data() + begin, count * sizeof(int16_t));
    std::fill_n(spoken.begin(), head, 0);
    spoken.resize(head + count); // what followed the voice goes, and the tail pause comes
    spoken.resize(length, 0);
    const std::span<int16_t> out(spoken.data() + head, count);
    size_t at = 0, taken = 0;
    for (const Stretch& s : stretches) {
        Amplify(out.subspan(at, s.begin - at), gain);
        for (at = s.begin; at < s.end; ++at)
            out[at] = ToSample(static_cast<float>(limited[taken++] * 32768.0));
    }
    Amplify(out.subspan(at), gain);
    return {std::move(spoken), static_cast<int64_t>(head) - static_cast<int64_t>(begin), gainDb};
}

} // namespace pathwend
