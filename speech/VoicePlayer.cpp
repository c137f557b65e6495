#include "speech/VoicePlayer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "speech/Voices.h"

namespace pathwend {
namespace {

using Clock = std::chrono::steady_clock;

// How often Speak hands the calling thread to whileWaiting.
constexpr std::chrono::milliseconds WaitSlice{5};
// A working output takes a piece of a sentence or plays out its buffer in a fraction of a second.
// One that has not moved for SlowOutput is reported as stalled; after StallLimit it is given up.
constexpr std::chrono::milliseconds SlowOutput{500};
constexpr std::chrono::seconds StallLimit{5};
constexpr const char* StalledOutputMessage = "The sound output stopped responding.";

class VoicePlayer final : public SpeechEngine {
  public:
    explicit VoicePlayer(AudioOutputFactory openOutput) : openOutput_(std::move(openOutput)) {}
    ~VoicePlayer() override { Close(); }

    void Open() override {
        // The engines start on the caller's thread, so that an engine without its data is an error
        // at once; they read files and never touch a sound device. Every voice is played at the
        // rate of the voice that speaks at the highest, so the stream stays open from one voice to
        // another. The lock is not held meanwhile:
        // the worker of an engine already open may be speaking.
        const int sampleRate = PlaybackSampleRate();
        std::lock_guard lock(m_);
        if (worker_.joinable()) return;
        sampleRate_ = sampleRate;
        stopping_ = false;
        opening_ = std::stop_source();
        worker_ = std::thread([this] { Run(); });
        if (!maker_.joinable()) maker_ = std::jthread([this](std::stop_token stop) { MakeAhead(stop); });
    }

    void SetWordListener(HeardWordListener listener) override { wordListener_ = std::move(listener); }

    void Prepare(const std::u16string& sapiXml, const VoiceParams& voice) override {
        {
            std::lock_guard lock(ahead_.m);
            if (ahead_.sapiXml == sapiXml && ahead_.voice == voice) return;
            ahead_.stop.request_stop();
            ahead_.stop = std::stop_source();
            ahead_.sapiXml = sapiXml;
            ahead_.voice = voice;
            ahead_.state = Ahead::Asked;
            ahead_.samples.clear();
            ahead_.words.clear();
        }
        ahead_.changed.notify_all();
    }

    void Speak(const std::u16string& sapiXml, const std::function<void()>& whileWaiting,
               const VoiceParams& voice) override {
        auto job = std::make_shared<Job>();
        job->sapiXml = sapiXml;
        job->voice = voice;
        job->onWord = wordListener_;
        {
            std::lock_guard lock(m_);
            if (!worker_.joinable() || stopping_) throw std::runtime_error("The speech engine is not open");
            queue_.push_back(job);
        }
        wake_.notify_one();
        bool heardToTheEnd = false;
        try {
            for (;;) {
                if (whileWaiting) whileWaiting();
                DeliverHeardWords(*job, false);
                std::vector<std::stop_source> toStop;
                {
                    std::unique_lock lock(m_);
                    // Woken early for the next word due, so that it is told when it is heard.
                    auto until = Clock::now() + WaitSlice;
                    if (!job->heard.empty()) until = std::min(until, job->heard.front().at);
                    finished_.wait_until(lock, until,
                                         [&] { return job->done || job->stop.stop_requested(); });
                    if (job->done) {
                        heardToTheEnd = job->error.empty() && !job->stop.stop_requested();
                        break;
                    }
                    if (job->stop.stop_requested()) { // cancelled: back at once, whatever the output does
                        GiveUp(job);
                        break;
                    }
                    if (WaitingOnOutputFor() >= StallLimit) toStop = GiveUpStalled(job);
                }
                if (!toStop.empty()) {
                    for (std::stop_source& stop : toStop)
                        stop.request_stop();
                    finished_.notify_all();
                    break;
                }
            }
            if (heardToTheEnd) DeliverHeardWords(*job, true); // drained: every word was heard
        } catch (...) {
            job->stop.request_stop();
            std::lock_guard lock(m_);
            GiveUp(job);
            throw;
        }
        std::lock_guard lock(m_);
        if (!job->error.empty()) throw std::runtime_error(job->error);
    }

    void Cancel() override {
        std::vector<std::stop_source> toStop;
        {
            std::lock_guard lock(m_);
            if (current_) toStop.push_back(current_->stop);
            for (auto& job : queue_)
                toStop.push_back(job->stop);
        }
        for (std::stop_source& stop : toStop)
            stop.request_stop(); // outside the lock: the outputs' wake-ups take locks of their own
        // What is being made ahead is not made to the end: no work once stopped. (What was made
        // stays, for a Read of the same text.)
        {
            std::lock_guard lock(ahead_.m);
            if (ahead_.state != Ahead::Due && ahead_.state != Ahead::Making) return;
            ahead_.stop.request_stop();
            ahead_.stop = std::stop_source();
            ahead_.state = Ahead::None;
            ahead_.sapiXml.clear();
        }
        ahead_.changed.notify_all();
    }

    bool OutputStalled() const override { return WaitingOnOutputFor() >= SlowOutput; }

    void Close() override {
        std::vector<std::stop_source> toStop;
        {
            std::lock_guard lock(m_);
            if (!worker_.joinable()) return;
            stopping_ = true;
            toStop.push_back(opening_);
            if (current_) toStop.push_back(current_->stop);
        }
        for (std::stop_source& stop : toStop)
            stop.request_stop();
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
        if (maker_.joinable()) {
            {
                std::lock_guard lock(ahead_.m);
                ahead_.stop.request_stop();
            }
            maker_.request_stop();
            ahead_.changed.notify_all();
            maker_.join();
        }
    }

  private:
    class Delivery;

    // A word and when its first sample is heard.
    struct HeardWord {
        size_t begin, end;
        Clock::time_point at;
    };

    struct Job {
        std::u16string sapiXml;
        VoiceParams voice;
        HeardWordListener onWord;
        std::stop_source stop;       // Cancel, Close, or an output given up as stalled
        bool done = false;           // guarded by m_; Speak may return
        bool gaveUp = false;         // guarded by m_; the output did not move: the worker drops it
        std::string error;           // guarded by m_; empty when the sentence was heard (or cancelled)
        std::deque<HeardWord> heard; // guarded by m_; in order of time
    };

    // Marks the time while the worker waits on the sound output (connecting, room, draining).
    class WaitingOnOutput {
      public:
        explicit WaitingOnOutput(std::atomic<Clock::rep>& since) : since_(since) {
            since_ = Clock::now().time_since_epoch().count();
        }
        ~WaitingOnOutput() { since_ = 0; }
        WaitingOnOutput(const WaitingOnOutput&) = delete;
        WaitingOnOutput& operator=(const WaitingOnOutput&) = delete;

      private:
        std::atomic<Clock::rep>& since_;
    };

    Clock::duration WaitingOnOutputFor() const {
        const Clock::rep since = waitingSince_;
        return since == 0 ? Clock::duration::zero()
                          : Clock::now().time_since_epoch() - Clock::duration(since);
    }

    // Takes job out of the engine's hands; the caller holds m_.
    void GiveUp(const std::shared_ptr<Job>& job) {
        job->done = true;
        std::erase(queue_, job);
    }

    // The worker is stuck on an output that has not moved for StallLimit: the sentence it speaks
    // and job end with the error, and the stuck wait is stopped. Returns what to stop once m_ is
    // given back. The caller holds m_.
    std::vector<std::stop_source> GiveUpStalled(const std::shared_ptr<Job>& job) {
        std::vector<std::stop_source> toStop{current_ ? current_->stop : opening_};
        for (const std::shared_ptr<Job>& stuck : {current_, job})
            if (stuck && !stuck->done) {
                stuck->error = StalledOutputMessage;
                stuck->gaveUp = true;
                GiveUp(stuck);
            }
        return toStop;
    }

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
        std::stop_token stop;
        {
            std::lock_guard lock(m_);
            stop = opening_.get_token();
        }
        try {
            output_ = OpenOutput(stop);
        } catch (...) {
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
            std::string error = job->stop.stop_requested() ? std::string() : Play(*job);
            bool gaveUp;
            {
                std::lock_guard lock(m_);
                if (!job->done) {
                    job->error = std::move(error);
                    job->done = true;
                }
                gaveUp = job->gaveUp;
                current_.reset();
            }
            if (gaveUp) output_.reset(); // the next sentence connects afresh
            finished_.notify_all();
        }
    }

    std::unique_ptr<AudioOutput> OpenOutput(std::stop_token stop) {
        const WaitingOnOutput waiting(waitingSince_);
        return openOutput_(sampleRate_, stop);
    }

    // Speaks one sentence on the worker thread; returns the error, if any.
    std::string Play(Job& job) {
        const std::stop_token stop = job.stop.get_token();
        try {
            if (!output_) output_ = OpenOutput(stop);
            std::deque<SpokenWord> words;
            const WordSink toWords = [&](const SpokenWord& word) { words.push_back(word); };
            Delivery delivery(*this, job, words, stop);
            // An engine is held only while it synthesizes, which is many times faster than the
            // speaker: the samples go to the output as far as it takes them at once, and the
            // rest follows once the engine is free for others.
            if (!TakeAhead(job, delivery, words, stop)) {
                const SynthesisStop stopping(stop);
                SpeakToSamples(
                    job.sapiXml, job.voice, sampleRate_,
                    [&](std::span<const int16_t> samples) {
                        if (stop.stop_requested()) return false;
                        delivery.Add(samples);
                        return true;
                    },
                    job.onWord ? &toWords : nullptr);
            }
            MakeAheadNow(); // the next text is made while this one plays
            delivery.Finish();
            if (stop.stop_requested()) {
                if (output_) output_->Discard();
            } else {
                const WaitingOnOutput waiting(waitingSince_);
                WaitForLastSound(delivery.Silence(), stop);
                if (stop.stop_requested()) output_->Discard();
            }
            return {};
        } catch (const std::exception& e) {
            output_.reset(); // the next sentence opens a fresh stream
            return e.what();
        } catch (...) {
            output_.reset();
            return "The speech engine failed";
        }
    }

    // The text made ahead: asked for by Prepare, made by the maker thread once the worker has
    // made the text it plays, taken by the worker when the next job is that text.
    struct Ahead {
        enum State { None, Asked, Due, Making, Made } state = None;
        std::u16string sapiXml;
        VoiceParams voice;
        std::vector<int16_t> samples;
        std::vector<SpokenWord> words;
        std::stop_source stop; // a new text was asked for, or the engine closes
        std::mutex m;
        std::condition_variable_any changed;
    };

    // On the worker: lets the maker start on the text asked for.
    void MakeAheadNow() {
        {
            std::lock_guard lock(ahead_.m);
            if (ahead_.state != Ahead::Asked) return;
            ahead_.state = Ahead::Due;
        }
        ahead_.changed.notify_all();
    }

    void MakeAhead(std::stop_token closing) {
        std::unique_lock lock(ahead_.m);
        for (;;) {
            ahead_.changed.wait(lock, closing, [&] { return ahead_.state == Ahead::Due; });
            if (closing.stop_requested()) return;
            ahead_.state = Ahead::Making;
            const std::u16string sapiXml = ahead_.sapiXml;
            const VoiceParams voice = ahead_.voice;
            const std::stop_token stop = ahead_.stop.get_token();
            lock.unlock();
            std::vector<int16_t> samples;
            std::vector<SpokenWord> words;
            const WordSink toWords = [&](const SpokenWord& word) { words.push_back(word); };
            bool made = true;
            try {
                const SynthesisStop stopping(stop);
                SpeakToSamples(
                    sapiXml, voice, sampleRate_,
                    [&](std::span<const int16_t> part) {
                        samples.insert(samples.end(), part.begin(), part.end());
                        return !stop.stop_requested();
                    },
                    &toWords);
            } catch (...) {
                made = false; // the worker makes it again and reports what fails
            }
            lock.lock();
            if (stop.stop_requested()) continue; // asked for another, or closing
            ahead_.state = made ? Ahead::Made : Ahead::None;
            ahead_.samples = std::move(samples);
            ahead_.words = std::move(words);
            ahead_.changed.notify_all();
        }
    }

    // On the worker: plays the text made ahead when the job is that text, waiting for it to be
    // made when it is being made; returns whether it did.
    bool TakeAhead(Job& job, Delivery& delivery, std::deque<SpokenWord>& words, std::stop_token stop) {
        std::vector<int16_t> samples;
        std::vector<SpokenWord> made;
        {
            std::unique_lock lock(ahead_.m);
            if (ahead_.state == Ahead::None || ahead_.sapiXml != job.sapiXml || !(ahead_.voice == job.voice))
                return false;
            ahead_.changed.wait(lock, stop, [&] { return ahead_.state != Ahead::Making; });
            const bool ready = ahead_.state == Ahead::Made;
            ahead_.state = Ahead::None;
            ahead_.sapiXml.clear();
            samples = std::move(ahead_.samples);
            made = std::move(ahead_.words);
            if (!ready) return false;
        }
        if (job.onWord) words.insert(words.end(), made.begin(), made.end());
        if (!stop.stop_requested()) delivery.Add(samples);
        return true;
    }

    // Returns once the sentence has been heard up to the silence it ends with, or stop is asked:
    // that silence plays on while the next sentence is made, so the pause between two sentences
    // is the voice's own pause and no longer. An output that cannot tell what it still holds is
    // drained.
    void WaitForLastSound(std::chrono::microseconds silence, std::stop_token stop) {
        constexpr std::chrono::microseconds Worth{40'000};
        if (silence < Worth || output_->Queued() == std::chrono::microseconds{}) return output_->Drain(stop);
        std::mutex m;
        std::condition_variable_any woken;
        std::unique_lock lock(m);
        for (;;) {
            const auto left = output_->Queued() - silence;
            if (left <= std::chrono::microseconds{} || stop.stop_requested()) return;
            woken.wait_for(lock, stop, std::min<std::chrono::microseconds>(left, std::chrono::milliseconds(20)),
                           [] { return false; });
        }
    }

    // The samples of one sentence on their way to the output. A connection found lost before the
    // output took any of them is opened anew once; lost after that, it is the sentence's error.
    class Delivery {
      public:
        Delivery(VoicePlayer& engine, Job& job, std::deque<SpokenWord>& words, std::stop_token stop)
            : engine_(engine), job_(job), words_(words), stop_(std::move(stop)) {}

        // Queues samples and hands the output what it takes without waiting. The engine is held.
        void Add(std::span<const int16_t> samples) {
            constexpr int Quiet = 64; // -54 dBFS
            for (size_t i = samples.size(); i-- > 0;)
                if (std::abs(samples[i]) > Quiet) {
                    lastSound_ = total_ + static_cast<int64_t>(i) + 1;
                    break;
                }
            total_ += static_cast<int64_t>(samples.size());
            pending_.insert(pending_.end(), samples.begin(), samples.end());
            if (!lost_) Offer([&] { return engine_.output_->WriteSome(Pending()); });
        }
        // Hands the output the rest, waiting for room.
        void Finish() {
            while (!Pending().empty() && !stop_.stop_requested()) {
                if (lost_) {
                    lost_ = false;
                    engine_.output_.reset();
                    engine_.output_ = engine_.OpenOutput(stop_);
                    continue;
                }
                if (Offer([&] { return engine_.output_->WriteSome(Pending()); }) == 0 && !lost_)
                    Offer([&] {
                        const WaitingOnOutput waiting(engine_.waitingSince_);
                        engine_.output_->WaitForRoom(stop_);
                        return size_t{0};
                    });
            }
            if (!stop_.stop_requested() && engine_.output_)
                engine_.ScheduleWords(job_, words_, written_, true);
        }

        // How long the sentence's audio lasts after its last sound.
        std::chrono::microseconds Silence() const {
            return std::chrono::microseconds((total_ - lastSound_) * 1'000'000 / engine_.sampleRate_);
        }

      private:
        template <class Call> size_t Offer(Call call) {
            size_t taken = 0;
            try {
                taken = call();
            } catch (const AudioOutputLost&) {
                if (accepted_ || reopened_) throw;
                reopened_ = lost_ = true;
                return 0;
            }
            if (taken > 0) {
                accepted_ = true;
                written_ += static_cast<int64_t>(taken);
                engine_.ScheduleWords(job_, words_, written_, false);
            }
            sent_ += taken;
            if (sent_ == pending_.size()) {
                pending_.clear();
                sent_ = 0;
            }
            return taken;
        }
        std::span<const int16_t> Pending() const { return std::span<const int16_t>(pending_).subspan(sent_); }

        VoicePlayer& engine_;
        Job& job_;
        std::deque<SpokenWord>& words_; // of the sentence, not yet given the time they are heard
        std::stop_token stop_;
        int64_t written_ = 0;          // samples of the sentence the output took
        int64_t total_ = 0;            // samples of the sentence made so far
        int64_t lastSound_ = 0;        // the end of its last sample that is not silence
        std::vector<int16_t> pending_; // from sent_ on: not yet taken by the output
        size_t sent_ = 0;
        bool accepted_ = false; // the output took samples of this sentence
        bool reopened_ = false; // the one new connection has been made
        bool lost_ = false;     // a new connection is to be made before the next samples
    };

    AudioOutputFactory openOutput_;
    int sampleRate_ = 0;
    std::unique_ptr<AudioOutput> output_;     // the worker's while it runs
    std::atomic<Clock::rep> waitingSince_{0}; // when the worker began waiting on the output; 0: it is not

    mutable std::mutex m_;
    std::condition_variable wake_;     // work for the worker
    std::condition_variable finished_; // a job is done
    std::deque<std::shared_ptr<Job>> queue_;
    std::shared_ptr<Job> current_;
    std::stop_source opening_; // the worker's first connection
    bool stopping_ = false;
    HeardWordListener wordListener_; // the speaking thread's
    std::thread worker_;
    Ahead ahead_;
    std::jthread maker_; // makes the text asked for ahead
};

} // namespace

std::shared_ptr<SpeechEngine> NewVoicePlayer(AudioOutputFactory openOutput) {
    return std::make_shared<VoicePlayer>(std::move(openOutput));
}

std::shared_ptr<SpeechEngine> RunningOrNewVoicePlayer() {
    static std::mutex m;
    static std::weak_ptr<SpeechEngine> running;
    std::lock_guard lock(m);
    if (auto engine = running.lock()) return engine;
    auto engine = NewVoicePlayer();
    running = engine;
    return engine;
}

} // namespace pathwend
