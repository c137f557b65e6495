#include <pulse/error.h>
#include <pulse/pulseaudio.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "speech/AudioOutput.h"

namespace pathwend {
namespace {

// Audio the server holds ahead of the speaker: enough to ride out a busy moment of the machine,
// short enough for a cancelled sentence to stop at once.
constexpr pa_usec_t BufferUsec = 150'000;

std::string PulseCause(int error) {
    return std::string("PulseAudio: ") + pa_strerror(error);
}

// Holds libpulse's lock of the loop thread for a scope.
class LoopLock {
  public:
    explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

  private:
    pa_threaded_mainloop* loop_;
};

// libpulse's asynchronous API on a loop thread of its own: every call here only waits for the
// loop thread to report, and every such wait also ends when its stop token is asked to stop.
class PulseAudioOutput : public AudioOutput {
  public:
    PulseAudioOutput(int sampleRate, std::stop_token stop)
        : format_{PA_SAMPLE_S16NE, static_cast<uint32_t>(sampleRate), 1} {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_) throw std::runtime_error("No sound output for speech: PulseAudio: no memory");
        try {
            Connect(stop);
        } catch (...) {
            Release();
            throw;
        }
    }
    ~PulseAudioOutput() override { Release(); }

    size_t WriteSome(std::span<const int16_t> samples) override {
        LoopLock lock(loop_);
        CheckConnected();
        const size_t room = pa_stream_writable_size(stream_) / sizeof(int16_t);
        const size_t count = std::min(room, samples.size());
        if (count == 0) return 0;
        if (pa_stream_write(stream_, samples.data(), count * sizeof(int16_t), nullptr, 0, PA_SEEK_RELATIVE) <
            0)
            throw Failure();
        return count;
    }

    void WaitForRoom(std::stop_token stop) override {
        WaitUntil(stop, [&] { return pa_stream_writable_size(stream_) > 0; });
    }

    void Drain(std::stop_token stop) override {
        pa_operation* drain = nullptr;
        {
            LoopLock lock(loop_);
            CheckConnected();
            drain = pa_stream_drain(stream_, &PulseAudioOutput::Signal, this);
            if (!drain) throw Failure();
        }
        // Stopped or broken, the drain is called off: its callback must not outlive this output.
        const auto release = [&] {
            LoopLock lock(loop_);
            if (pa_operation_get_state(drain) == PA_OPERATION_RUNNING) pa_operation_cancel(drain);
            pa_operation_unref(drain);
        };
        try {
            WaitUntil(stop, [&] { return pa_operation_get_state(drain) != PA_OPERATION_RUNNING; });
        } catch (...) {
            release();
            throw;
        }
        release(); // stopped: the flush of Discard drops what is left
    }

    void Discard() override {
        LoopLock lock(loop_);
        if (!Connected()) return; // a broken stream is dropped by its owner anyway
        if (pa_operation* flush = pa_stream_flush(stream_, nullptr, nullptr)) pa_operation_unref(flush);
    }

    std::chrono::microseconds Queued() override {
        LoopLock lock(loop_);
        pa_usec_t latency = 0;
        int negative = 0;
        if (!Connected() || pa_stream_get_latency(stream_, &latency, &negative) < 0 || negative) return {};
        return std::chrono::microseconds(latency);
    }

  private:
    static void Signal(pa_context*, void* self) { Wake(self); }
    static void Signal(pa_stream*, void* self) { Wake(self); }
    static void Signal(pa_stream*, size_t, void* self) { Wake(self); }
    static void Signal(pa_stream*, int, void* self) { Wake(self); }
    static void Wake(void* self) {
        pa_threaded_mainloop_signal(static_cast<PulseAudioOutput*>(self)->loop_, 0);
    }

    void Connect(std::stop_token stop) {
        const auto noOutput = [](int error) {
            return std::runtime_error("No sound output for speech: " + PulseCause(error));
        };
        {
            LoopLock lock(loop_);
            context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Pathwend");
            if (!context_) throw noOutput(PA_ERR_INTERNAL);
            pa_context_set_state_callback(context_, &PulseAudioOutput::Signal, this);
            if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
                throw noOutput(pa_context_errno(context_));
            if (pa_threaded_mainloop_start(loop_) < 0) throw noOutput(PA_ERR_INTERNAL);
        }
        Await(stop, [&] {
            const pa_context_state_t state = pa_context_get_state(context_);
            if (!PA_CONTEXT_IS_GOOD(state)) throw noOutput(pa_context_errno(context_));
            return state == PA_CONTEXT_READY;
        });
        {
            LoopLock lock(loop_);
            stream_ = pa_stream_new(context_, "Reading aloud", &format_, nullptr);
            if (!stream_) throw noOutput(pa_context_errno(context_));
            pa_stream_set_state_callback(stream_, &PulseAudioOutput::Signal, this);
            pa_stream_set_write_callback(stream_, &PulseAudioOutput::Signal, this);
            pa_buffer_attr attr{};
            attr.maxlength = static_cast<uint32_t>(-1);
            attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(BufferUsec, &format_));
            attr.prebuf = static_cast<uint32_t>(-1);
            attr.minreq = static_cast<uint32_t>(-1);
            attr.fragsize = static_cast<uint32_t>(-1);
            const auto flags = static_cast<pa_stream_flags_t>(
                PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
            if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0)
                throw noOutput(pa_context_errno(context_));
        }
        Await(stop, [&] {
            const pa_stream_state_t state = pa_stream_get_state(stream_);
            if (!PA_STREAM_IS_GOOD(state)) throw noOutput(pa_context_errno(context_));
            return state == PA_STREAM_READY;
        });
    }

    // Waits for done() under the loop's lock while the connection is being made; throws when stop
    // is asked first.
    template <class Done> void Await(std::stop_token stop, Done done) {
        if (!Wait(stop, done))
            throw std::runtime_error("No sound output for speech: PulseAudio: the server did not answer");
    }
    // Waits for done() on a working stream; returns early when stop is asked; throws when the
    // connection breaks meanwhile.
    template <class Done> void WaitUntil(std::stop_token stop, Done done) {
        Wait(stop, [&] {
            CheckConnected();
            return done();
        });
    }
    // Whether done() came true before stop was asked.
    template <class Done> bool Wait(std::stop_token stop, Done done) {
        // Destroyed after the lock is given back: a callback still running waits for the lock.
        std::stop_callback wake(stop, [this] {
            LoopLock lock(loop_);
            pa_threaded_mainloop_signal(loop_, 0);
        });
        LoopLock lock(loop_);
        for (;;) {
            if (done()) return true;
            if (stop.stop_requested()) return false;
            pa_threaded_mainloop_wait(loop_);
        }
    }

    bool Connected() const {
        return context_ && stream_ && pa_context_get_state(context_) == PA_CONTEXT_READY &&
               pa_stream_get_state(stream_) == PA_STREAM_READY;
    }
    // Caller holds the loop's lock.
    void CheckConnected() {
        if (!Connected()) throw AudioOutputLost("Speech output failed: " + PulseCause(ErrorCode()));
    }
    std::runtime_error Failure() {
        return std::runtime_error("Speech output failed: " + PulseCause(ErrorCode()));
    }
    int ErrorCode() const {
        const int error = context_ ? pa_context_errno(context_) : PA_ERR_INTERNAL;
        return error == PA_OK ? PA_ERR_CONNECTIONTERMINATED : error;
    }

    void Release() {
        pa_threaded_mainloop_stop(loop_); // the loop thread ends; nothing runs behind our back
        if (stream_) {
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        pa_threaded_mainloop_free(loop_);
    }

    pa_sample_spec format_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
};

} // namespace

std::unique_ptr<AudioOutput> OpenPulseAudioOutput(int sampleRate, std::stop_token stop) {
    return std::make_unique<PulseAudioOutput>(sampleRate, stop);
}

} // namespace pathwend
