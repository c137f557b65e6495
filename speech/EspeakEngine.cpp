#include "speech/EspeakEngine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "speech/EspeakSynth.h"

namespace pathwend {
namespace {

// How often Speak hands the calling thread to whileWaiting.
constexpr std::chrono::milliseconds WaitSlice{5};

class EspeakEngine final : public SpeechEngine {
  public:
    explicit EspeakEngine(AudioOutputFactory openOutput) : openOutput_(std::move(openOutput)) {}
    ~EspeakEngine() override { Close(); }

    void Open() override {
        std::lock_guard lock(m_);
        if (worker_.joinable()) return;
        sampleRate_ = EspeakSampleRate();
        stopping_ = false;
        worker_ = std::thread([this] { Run(); });
    }

    void SetWordListener(HeardWordListener listener) override { wordListener_ = std::move(listener); }

    void Speak(const std::u16string& sapiXml, const std::function<void()>& whileWaiting) override {
        auto job = std::make_shared<Job>();
        job->sapiXml = sapiXml;
        job->onWord = wordListener_;
        {
            std::lock_guard lock(m_);
            if (!worker_.joinable() || stopping_) throw std::runtime_error("The speech engine is not open");
            queue_.push_back(job);
        }
        wake_.notify_one();
        try {
            for (;;) {
                if (whileWaiting) whileWaiting();
                DeliverHeardWords(*job, false);
                std::unique_lock lock(m_);
                // Woken early for the next word due, so that it is told when it is heard.
                auto until = Clock::now() + WaitSlice;
                if (!job->heard.empty()) until = std::min(until, job->heard.front().at);
                if (finished_.wait_until(lock, until, [&] { return job->done; })) break;
            }
            if (!job->cancelled) DeliverHeardWords(*job, true); // drained: every word was heard
        } catch (...) {
            job->cancelled = true;
            std::unique_lock lock(m_);
            finished_.wait(lock, [&] { return job->done; });
            throw;
        }
        if (!job->error.empty()) throw std::runtime_error(job->error);
    }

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
        wake_.notify_all();
        worker_.join();
        {
            std::lock_guard lock(m_);
            for (auto& job : queue_)
                job->done = true;
            queue_.clear();
        }
        finished_.notify_all();
        output_.reset();
    }

  private:
    using Clock = std::chrono::steady_clock;

    // A word and when its first sample is heard.
    struct HeardWord {
        size_t begin, end;
        Clock::time_point at;
    };

    struct Job {
        std::u16string sapiXml;
        HeardWordListener onWord;
        std::atomic<bool> cancelled = false;
        bool done = false;           // guarded by m_
        std::string error;           // guarded by m_; empty when the sentence was heard (or cancelled)
        std::deque<HeardWord> heard; // guarded by m_; in order of time
    };

    // On the speaking thread: tells the words whose time has come (all of them when all is true).
    void DeliverHeardWords(Job& job, bool all) {
        if (!job.onWord) return;
        std::vector<HeardWord> due;
        {
            std::lock_guard lock(m_);
            const auto now = Clock::now();
            while (!job.heard.empty() && (all || job.heard.front().at <= now)) {
                due.push_back(job.heard.front());
                job.heard.pop_front();
            }
        }
        for (const HeardWord& word : due)
            job.onWord(word.begin, word.end);
    }

    // On the worker, after a write: the words whose first sample has been written get the time
    // they will be heard, from what the output still holds. written: samples of the text so far.
    void ScheduleWords(Job& job, std::deque<SpokenWord>& pending, int64_t written, bool all) {
        if (pending.empty()) return;
        const auto now = Clock::now();
        const auto queued = output_->Queued();
        std::lock_guard lock(m_);
        while (!pending.empty() && (all || pending.front().sample <= written)) {
            const SpokenWord& word = pending.front();
            const auto ahead = std::chrono::microseconds(std::max<int64_t>(written - word.sample, 0) *
                                                         1'000'000 / sampleRate_);
            const auto at = now + std::max(queued - ahead, std::chrono::microseconds{});
            job.heard.push_back(
                {word.begin, word.end, std::max(at, job.heard.empty() ? at : job.heard.back().at)});
            pending.pop_front();
        }
    }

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
                wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (stopping_) return;
                job = queue_.front();
                queue_.pop_front();
                current_ = job;
            }
            std::string error = job->cancelled ? std::string() : Play(*job);
            {
                std::lock_guard lock(m_);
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
            std::deque<SpokenWord> pending;
            int64_t written = 0;
            const WordSink words = [&](const SpokenWord& word) { pending.push_back(word); };
            SynthesizeToSamples(
                job.sapiXml,
                [&](std::span<const int16_t> samples) {
                    if (job.cancelled) return false;
                    output_->Write(samples);
                    written += static_cast<int64_t>(samples.size());
                    ScheduleWords(job, pending, written, false);
                    return true;
                },
                job.onWord ? &words : nullptr);
            if (!job.cancelled) ScheduleWords(job, pending, written, true);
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
    std::shared_ptr<Job> current_;
    bool stopping_ = false;
    HeardWordListener wordListener_; // the speaking thread's
    std::thread worker_;
};

} // namespace

std::shared_ptr<SpeechEngine> NewEspeakEngine(AudioOutputFactory openOutput) {
    return std::make_shared<EspeakEngine>(std::move(openOutput));
}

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
