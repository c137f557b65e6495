/*
 * Speaks sentences on one worker thread while the calling thread waits and keeps its own work
 * going. Open starts the worker and must come before Speak, which queues a job and returns once
 * that job is marked done. The worker takes jobs in order, synthesizes each into the sound output
 * and hands back an error text, which Speak throws in the caller's thread. Cancel and Close reach
 * a job through its cancelled flag. The mutex guards the queue, the current job and the stopping
 * flag.
 */
#include "speech/EspeakEngine.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "speech/EspeakSynth.h"

namespace pathwend {
namespace {

// How often Speak hands the calling thread to whileWaiting.
constexpr std::chrono::milliseconds WaitSlice{5};

class EspeakEngine final : public SpeechEngine {
  public:
    explicit EspeakEngine(AudioOutputFactory openOutput) : openOutput_(std::move(openOutput)) {}
    ~EspeakEngine() override { Close(); }

    // Does nothing while a worker exists; after Close it starts a new one. The rate and the flag
    // are set before the thread that reads them starts.
    void Open() override {
        std::lock_guard lock(m_);
        if (worker_.joinable()) return;
        sampleRate_ = EspeakSampleRate();
        stopping_ = false;
        worker_ = std::thread([this] { Run(); });
    }

    void Speak(const std::u16string& sapiXml, const std::function<void()>& whileWaiting,
               const VoiceParams& voice) override {
        auto job = std::make_shared<Job>();
        job->sapiXml = sapiXml;
        job->voice = voice;
        {
            std::lock_guard lock(m_);
            if (!worker_.joinable() || stopping_) throw std::runtime_error("The speech engine is not open");
            queue_.push_back(job);
        }
        wake_.notify_one();
        try {
            // whileWaiting runs at least once per sentence and without the lock held, so it can
            // itself call Cancel.
            for (;;) {
                if (whileWaiting) whileWaiting();
                std::unique_lock lock(m_);
                if (finished_.wait_for(lock, WaitSlice, [&] { return job->done; })) break;
            }
        } catch (...) {
            // When whileWaiting throws, the job is cancelled and waited for, so the sentence is
            // over before the exception reaches the caller.
            job->cancelled = true;
            std::unique_lock lock(m_);
            finished_.wait(lock, [&] { return job->done; });
            throw;
        }
        if (!job->error.empty()) throw std::runtime_error(job->error);
    }

    // Only sets flags. Queued jobs stay in the queue; the worker passes over them and marks them
    // done, so their Speak calls return without an error.
    void Cancel() override {
        std::lock_guard lock(m_);
        if (current_) current_->cancelled = true;
        for (auto& job : queue_)
            job->cancelled = true;
    }

    void Close() override {
        {
            std::lock_guard lock(m_);
            if (!worker_.joinable()) return;
            stopping_ = true;
            if (current_) current_->cancelled = true;
        }
        // The join happens outside the lock, because the worker needs the mutex to finish its
        // current job.
        wake_.notify_all();
        worker_.join();
        {
            std::lock_guard lock(m_);
            // Jobs the worker never took are marked done here, or their Speak calls would wait
            // forever.
            for (auto& job : queue_)
                job->done = true;
            queue_.clear();
        }
        finished_.notify_all();
        output_.reset();
    }

  private:
    // Shared by the waiting Speak and the worker, so it lasts until both have let go.
    struct Job {
        std::u16string sapiXml;
        VoiceParams voice;
        std::atomic<bool> cancelled = false;
        bool done = false; // guarded by m_
        std::string error; // guarded by m_; empty when the sentence was heard (or cancelled)
    };

    void Run() {
        // Connecting to the sound server takes a while: the worker does it while the window
        // starts. Without sound, every Speak tries again and reports why.
        try {
            output_ = openOutput_(sampleRate_);
        } catch (const std::runtime_error&) {
            output_.reset();
        }
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(m_);
                // Stopping is checked before the queue, so remaining jobs are left to Close.
                wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (stopping_) return;
                job = queue_.front();
                queue_.pop_front();
                current_ = job;
            }
            std::string error = job->cancelled ? std::string() : Play(*job);
            {
                std::lock_guard lock(m_);
                // The error is stored before done is set, under one lock, so Speak finds it
                // complete when it wakes.
                job->error = std::move(error);
                job->done = true;
                current_.reset();
            }
            finished_.notify_all();
        }
    }

    // Speaks one sentence on the worker thread; returns the error, if any.
    std::string Play(Job& job) {
        try {
            if (!output_) output_ = openOutput_(sampleRate_);
            SynthesizeToSamples(job.sapiXml, job.voice, [&](std::span<const int16_t> samples) {
                if (job.cancelled) return false;
                output_->Write(samples);
                return true;
            });
            // A cancelled sentence drops its queued sound; otherwise the job is done only after
            // the sound has been played out.
            if (job.cancelled) {
                output_->Discard();
            } else {
                output_->Drain();
            }
            return {};
        } catch (const std::exception& e) {
            output_.reset(); // the next sentence opens a fresh stream
            return e.what();
        }
    }

    AudioOutputFactory openOutput_;
    int sampleRate_ = 0;
    std::unique_ptr<AudioOutput> output_; // the worker's while it runs

    std::mutex m_;
    std::condition_variable wake_;     // work for the worker
    std::condition_variable finished_; // a job is done
    std::deque<std::shared_ptr<Job>> queue_;
    // The job taken off the queue and being spoken, null between jobs; through it Cancel and Close
    // reach that job.
    std::shared_ptr<Job> current_;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace

std::shared_ptr<SpeechEngine> NewEspeakEngine(AudioOutputFactory openOutput) {
    return std::make_shared<EspeakEngine>(std::move(openOutput));
}

// Callers share one engine for as long as any of them holds it. The weak pointer does not keep it
// alive, so after the last holder lets go the next call makes a new one. The mutex keeps two
// simultaneous callers from each making their own.
std::shared_ptr<SpeechEngine> RunningOrNewEspeakEngine() {
    static std::mutex m;
    static std::weak_ptr<SpeechEngine> running;
    std::lock_guard lock(m);
    if (auto engine = running.lock()) return engine;
    auto engine = NewEspeakEngine();
    running = engine;
    return engine;
}

} // namespace pathwend
