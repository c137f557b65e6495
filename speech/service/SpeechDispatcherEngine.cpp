#include "speech/SpeechService.h"

#include <libspeechd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "speech/service/ServiceSsml.h"

namespace pathwend {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How often Speak hands the calling thread to whileWaiting.
constexpr auto WaitSlice = 5ms;
// How long the service may take to take a message (connecting, and starting it, included).
constexpr auto ServiceAnswerLimit = 10s;
// How long a message may take to be spoken: far more than any sentence of the book needs.
constexpr auto SentenceLimitBase = 60s;
constexpr auto SentenceLimitPerCharacter = 200ms;
// How long Speak goes on waiting for the service to confirm a cancel.
constexpr auto CancelLimit = 100ms;
// How long the service may take to take a message before a click may cut the sentence short.
constexpr auto StalledAfter = 500ms;
// How long a message the service took may wait for its first sound (the service reports its
// beginning) before a click may cut it short. No error follows: the service may be speaking
// for another program first.
constexpr auto FirstSoundLimit = 3s;
// How long a word may take to be heard, at the default speed, before the service counts as
// stalled; at a slower speed the limit grows with the words. A stall of ServiceAnswerLimit ends the
// sentence with an error. Both come on top of the silence the message asks for after the word.
constexpr auto WordLimit = 1500ms;
// How many messages' notifications are kept: more than the one being spoken and a few that ended
// without their last notification (cut short on a service that hangs).
constexpr size_t NotificationsKept = 32;
// How long Close waits for the worker before leaving it to end on its own.
constexpr auto CloseLimit = 200ms;
// How soon a sentence that another program's message cut short is sent again, at the soonest: a
// service that cuts every message short at once (a flood of messages from another program) is
// not flooded in turn.
constexpr auto ResendSpacing = 100ms;

// What the service told of a message being spoken.
struct Progress {
    bool begun = false;
    Clock::time_point newsAt;       // of the last notification
    std::vector<size_t> wordsHeard; // word marks reported and not yet taken by the speaker
    std::optional<size_t> lastWord; // the last word mark reported, taken or not
};

// libspeechd reports the progress and the end of a message through callbacks that carry no
// pointer of ours, from its own thread: they land here, by message id.
struct Notifications {
    std::mutex m;
    std::condition_variable changed;
    std::map<size_t, SPDNotificationType> ended; // END or CANCEL, by message id
    std::map<size_t, Progress> progress;         // by message id
};

template <class Map> void KeepRecent(Map& byMessage) {
    while (byMessage.size() > NotificationsKept)
        byMessage.erase(byMessage.begin()); // the service numbers its messages upwards
}

Notifications& Events() {
    static Notifications* events = new Notifications; // outlives detached workers at exit
    return *events;
}

void OnMessageEvent(size_t msgId, size_t, SPDNotificationType state) {
    Notifications& events = Events();
    {
        std::lock_guard lock(events.m);
        events.ended[msgId] = state;
        KeepRecent(events.ended);
    }
    events.changed.notify_all();
}

void OnMessageBegun(size_t msgId, size_t, SPDNotificationType) {
    Notifications& events = Events();
    std::lock_guard lock(events.m);
    Progress& progress = events.progress[msgId];
    progress.begun = true;
    progress.newsAt = Clock::now();
    KeepRecent(events.progress);
}

// Our word marks are named ServiceWordMarkPrefix and the word's number; other marks are the
// service's own.
void OnIndexMark(size_t msgId, size_t, SPDNotificationType, char* name) {
    const std::string_view mark = name ? name : "";
    if (!mark.starts_with(ServiceWordMarkPrefix) || mark.size() == ServiceWordMarkPrefix.size() ||
        mark.size() > ServiceWordMarkPrefix.size() + 9 ||
        !std::all_of(mark.begin() + ServiceWordMarkPrefix.size(), mark.end(),
                     [](char c) { return c >= '0' && c <= '9'; }))
        return;
    Notifications& events = Events();
    std::lock_guard lock(events.m);
    Progress& progress = events.progress[msgId];
    progress.begun = true;
    progress.newsAt = Clock::now();
    progress.wordsHeard.push_back(std::stoul(std::string(mark.substr(ServiceWordMarkPrefix.size()))));
    progress.lastWord = progress.wordsHeard.back();
    KeepRecent(events.progress);
}

// Takes what the service told of a message since the last call.
Progress TakeProgress(size_t msgId) {
    Notifications& events = Events();
    std::lock_guard lock(events.m);
    auto it = events.progress.find(msgId);
    if (it == events.progress.end()) return {};
    Progress news = it->second;
    it->second.wordsHeard.clear();
    return news;
}

// The last word the service reported of a message: the word it had begun when it was cut short.
std::optional<size_t> LastWordReported(size_t msgId) {
    Notifications& events = Events();
    std::lock_guard lock(events.m);
    auto it = events.progress.find(msgId);
    return it == events.progress.end() ? std::nullopt : it->second.lastWord;
}

void ForgetProgress(size_t msgId) {
    Notifications& events = Events();
    std::lock_guard lock(events.m);
    events.progress.erase(msgId);
}

struct Connection {
    SPDConnection* spd = nullptr;
    VoiceParams applied; // what the service was told; the defaults are its own
    ~Connection() {
        if (spd) spd_close(spd);
    }
};

std::string OrUnknown(const char* text) {
    return text && *text ? text : "no cause given";
}

// Connects (starting the service when it is not running) and prepares the connection for SSML
// messages whose end is reported. Throws SpeechServiceUnavailable.
std::unique_ptr<Connection> Connect(const SpeechServiceChoice& choice) {
    auto connection = std::make_unique<Connection>();
    char* error = nullptr;
    connection->spd = spd_open2("pathwend", "reading", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
    if (!connection->spd) {
        const std::string cause = OrUnknown(error);
        std::free(error);
        throw SpeechServiceUnavailable("The speech service is not available: " + cause);
    }
    std::free(error);
    SPDConnection* spd = connection->spd;
    spd->callback_begin = OnMessageBegun;
    spd->callback_end = OnMessageEvent;
    spd->callback_cancel = OnMessageEvent;
    spd->callback_im = OnIndexMark;
    if (spd_set_notification_on(spd, SPD_BEGIN) != 0 || spd_set_notification_on(spd, SPD_END) != 0 ||
        spd_set_notification_on(spd, SPD_CANCEL) != 0 || spd_set_notification_on(spd, SPD_INDEX_MARKS) != 0 ||
        spd_set_data_mode(spd, SPD_DATA_SSML) != 0)
        throw SpeechServiceUnavailable("The speech service did not accept the reader's settings");
    // A service without a working module speaks through its "dummy" module, which only says that
    // it is not set up.
    bool working = false;
    if (char** modules = spd_list_modules(spd)) {
        for (char** m = modules; *m; ++m)
            working = working || std::string(*m) != "dummy";
        free_spd_modules(modules);
    }
    if (!working) throw SpeechServiceUnavailable("The speech service has no working output module");
    if (!choice.module.empty() && spd_set_output_module(spd, choice.module.c_str()) != 0)
        throw SpeechServiceUnavailable("The speech service has no output module \"" + choice.module + "\"");
    if (!choice.voice.empty() && spd_set_synthesis_voice(spd, choice.voice.c_str()) != 0)
        throw SpeechServiceUnavailable("The speech service has no voice \"" + choice.voice + "\"");
    return connection;
}

struct Job {
    explicit Job(std::u16string_view sapiXml) : ssml(SapiXmlToServiceSsml(sapiXml, &words, &leadPauseMs)) {}
    std::vector<ServiceWord> words;
    int leadPauseMs = 0;
    std::string ssml;
    VoiceParams voice;
    // guarded by State::m
    bool cancelled = false;
    bool taken = false; // the service has taken the message
    size_t msgId = 0;   // the service's number for it, once taken
    int sends = 0;      // how often it was handed to the service: once, and again after each cut
    size_t resumeFrom = 0; // the word the last send begins with
    bool done = false;
    std::string error;
    bool unavailable = false; // error is the service being unavailable
    Clock::time_point queuedAt = Clock::now();
    Clock::time_point takenAt;
};

// What the engine and its worker share; the worker keeps it alive when Close leaves it behind.
struct State {
    explicit State(SpeechServiceChoice c) : choice(std::move(c)) {}
    const SpeechServiceChoice choice;
    std::mutex m;
    std::condition_variable wake;     // work for the worker, or a cancel
    std::condition_variable finished; // a job moved on
    std::deque<std::shared_ptr<Job>> queue;
    bool stopping = false;
    bool moduleReportsWords = false; // the output module has reported word marks
};

void Finish(State& state, Job& job, std::string error = {}, bool unavailable = false) {
    {
        std::lock_guard lock(state.m);
        job.error = std::move(error);
        job.unavailable = unavailable;
        job.done = true;
    }
    state.finished.notify_all();
}

// The service's rate for words per minute: -100..100 spread over the range the listener may
// choose from, 0 at espeak-ng's own speed, as the service's espeak-ng module maps them back.
int ServiceRate(int wordsPerMinute) {
    const int wpm = std::clamp(wordsPerMinute, MinRate, MaxRate);
    return wpm >= DefaultRate ? (wpm - DefaultRate) * 100 / (MaxRate - DefaultRate)
                              : (wpm - DefaultRate) * 100 / (DefaultRate - MinRate);
}

// Sets what changed of how the listener wants the text voiced. A voice of the service is named
// "module/voice" (see ListSpeechServiceVoices); any other name (an espeak-ng voice of the
// built-in engine) leaves the service's own choice.
void ApplyVoice(State& state, Connection& connection, const VoiceParams& voice) {
    SPDConnection* spd = connection.spd;
    if (voice.rate != connection.applied.rate) spd_set_voice_rate(spd, ServiceRate(voice.rate));
    if (voice.volume != connection.applied.volume)
        spd_set_volume(spd, std::clamp(voice.volume, MinVolume, MaxVolume) * 2 - 100);
    if (voice.voice != connection.applied.voice) {
        if (const size_t slash = voice.voice.find('/'); slash != std::string::npos) {
            spd_set_output_module(spd, voice.voice.substr(0, slash).c_str());
            spd_set_synthesis_voice(spd, voice.voice.substr(slash + 1).c_str());
            std::lock_guard lock(state.m);
            state.moduleReportsWords = false; // until the new module reports some
        }
    }
    connection.applied = voice;
}

// Waits for the end of a message the service took. Returns whether it is to be sent again: the
// service cancelled it without being asked, and so for a message of another program that comes
// first (a screen reader's message outranks the reader's text). A cancel the engine asked for
// (Cancel, Close) never is: the engine sends the service's cancel only once the job is cancelled
// or the engine stops, and a job in that state is not sent again whatever ended it.
bool CutShortByAnother(State& state, Connection& connection, const Job& job, size_t msgId) {
    Notifications& events = Events();
    Clock::time_point cancelSentAt{};
    for (;;) {
        std::optional<SPDNotificationType> end;
        {
            std::unique_lock lock(events.m);
            if (auto it = events.ended.find(msgId); it != events.ended.end()) {
                end = it->second;
                events.ended.erase(it);
            } else {
                // Cancel and Close wake the worker here too; the time-out is only a safety net.
                events.changed.wait_for(lock, 100ms);
            }
        }
        bool cancel;
        {
            std::lock_guard lock(state.m);
            cancel = job.cancelled || state.stopping;
        }
        if (end) return *end == SPD_EVENT_CANCEL && !cancel;
        if (!cancel) continue;
        if (cancelSentAt == Clock::time_point{}) {
            spd_cancel(connection.spd);
            cancelSentAt = Clock::now();
        } else if (Clock::now() - cancelSentAt > CancelLimit) {
            return false; // the service did not confirm: the next message is its own
        }
    }
}

// Where a message cut short goes on: from the word the service had begun (its last word mark),
// so that the listener hears that word again and nothing before it. A word begun in two sends is
// not begun a third time: the next send goes on after it, and a last word begun twice ends the
// message (false). Without a mark in this send, the next one begins where this one did. from is
// the word the send began with, fromBegun whether an earlier send had begun it.
bool ResumeAfterCut(const Job& job, size_t msgId, size_t& from, bool& fromBegun) {
    const std::optional<size_t> reached = LastWordReported(msgId);
    if (!reached || *reached < from) return true;
    if (*reached > from || !fromBegun) {
        from = *reached;
        fromBegun = true;
    } else if (*reached + 1 < job.words.size()) {
        from = *reached + 1;
        fromBegun = false;
    } else {
        return false;
    }
    return true;
}

// Speaks one message and waits for its end, a cancel, or the engine stopping. A message that
// another program's message cut short is sent again at the same priority, from the word where it
// was cut (ResumeAfterCut): the service holds a text message back while messages of a higher
// priority wait or are spoken, so it goes on once the service is free of them, and a new one of
// theirs cuts it short again, for as long as they come.
void Play(State& state, Connection& connection, Job& job) {
    ApplyVoice(state, connection, job.voice);
    size_t from = 0;
    bool fromBegun = false;
    for (Clock::time_point sentAt{};;) {
        if (sentAt != Clock::time_point{}) {
            std::unique_lock lock(state.m);
            const auto cancelled = [&] { return job.cancelled || state.stopping; };
            if (state.wake.wait_until(lock, sentAt + ResendSpacing, cancelled)) return;
        }
        const std::string text = from == 0 ? job.ssml : ServiceSsmlFromWord(job.ssml, from);
        const int msgId = spd_say(connection.spd, SPD_TEXT, text.c_str());
        if (msgId < 0) throw std::runtime_error("The speech service did not take the sentence");
        sentAt = Clock::now();
        {
            std::lock_guard lock(state.m);
            job.taken = true;
            job.msgId = static_cast<size_t>(msgId);
            job.takenAt = sentAt;
            job.resumeFrom = from;
            ++job.sends;
        }
        state.finished.notify_all();
        if (!CutShortByAnother(state, connection, job, static_cast<size_t>(msgId))) return;
        if (!ResumeAfterCut(job, static_cast<size_t>(msgId), from, fromBegun)) return;
    }
}

void RunWorker(const std::shared_ptr<State>& state) {
    std::unique_ptr<Connection> connection;
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(state->m);
            state->wake.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
            if (state->stopping) break;
            job = state->queue.front();
            state->queue.pop_front();
            if (job->cancelled) {
                job->done = true;
                state->finished.notify_all();
                continue;
            }
        }
        try {
            if (!connection) connection = Connect(state->choice);
            Play(*state, *connection, *job);
            Finish(*state, *job);
        } catch (const SpeechServiceUnavailable& e) {
            connection.reset();
            Finish(*state, *job, e.what(), true);
        } catch (const std::exception& e) {
            connection.reset(); // the next sentence connects afresh
            Finish(*state, *job, e.what());
        } catch (...) {
            connection.reset();
            Finish(*state, *job, "The speech service failed");
        }
    }
    if (connection) spd_cancel(connection->spd);
}

enum class Pace {
    Moving,
    Stalled, // a click may cut the sentence short
    Stopped, // the sentence ends with an error
};

// How a message is coming along, from the service's notifications, on the speaking thread. Reads
// the job's fields that State::m guards: call with it held, except Take.
class Hearing {
  public:
    explicit Hearing(const Job& job) : job_(job) {}

    // Notes what the service told and returns the words heard since the last call, in order.
    std::vector<size_t> Take(const Progress& news) {
        std::vector<size_t> heard;
        if (news.begun && !begun_) begun_ = true, newsAt_ = news.newsAt;
        for (size_t word : news.wordsHeard) {
            newsAt_ = news.newsAt;
            if (word >= job_.words.size() || (heardAny_ && word <= lastWord_)) continue;
            heardAny_ = true;
            lastWord_ = word;
            heard.push_back(word);
        }
        return heard;
    }

    // The message is heard again from word `from`: words from it on are new again.
    void ResumeAt(size_t from) {
        begun_ = false;
        heardAny_ = from > 0;
        lastWord_ = from > 0 ? from - 1 : 0;
    }

    // Words tell how the message moves on, once the module is known to report them. A module
    // that does not is only waited for (up to the sentence's limit).
    Pace PaceAt(Clock::time_point now, bool moduleReportsWords) const {
        if (!job_.taken) {
            const auto waited = now - job_.queuedAt;
            return waited > ServiceAnswerLimit ? Pace::Stopped : waited > StalledAfter ? Pace::Stalled : Pace::Moving;
        }
        if (!begun_) return now - job_.takenAt > FirstSoundLimit ? Pace::Stalled : Pace::Moving;
        if (!heardAny_ && !moduleReportsWords) return Pace::Moving;
        const int pauseMs = heardAny_ ? job_.words[lastWord_].pauseAfterMs : job_.leadPauseMs;
        const auto quiet = now - newsAt_ - std::chrono::milliseconds(pauseMs);
        const auto wordLimit = WordLimit * std::max(1.0, double(DefaultRate) / std::max(job_.voice.rate, MinRate));
        return quiet > ServiceAnswerLimit ? Pace::Stopped : quiet > wordLimit ? Pace::Stalled : Pace::Moving;
    }

  private:
    const Job& job_;
    bool begun_ = false;
    Clock::time_point newsAt_;
    bool heardAny_ = false;
    size_t lastWord_ = 0;
};

class SpeechDispatcherEngine final : public SpeechEngine {
  public:
    explicit SpeechDispatcherEngine(SpeechServiceChoice choice)
        : state_(std::make_shared<State>(std::move(choice))) {}
    ~SpeechDispatcherEngine() override { Close(); }

    void Open() override {
        if (worker_.joinable()) return;
        {
            std::lock_guard lock(state_->m);
            state_->stopping = false;
        }
        std::promise<void> ended;
        workerEnded_ = ended.get_future();
        worker_ = std::thread([state = state_, ended = std::move(ended)]() mutable {
            RunWorker(state);
            ended.set_value();
        });
    }

    void Speak(const std::u16string& sapiXml, const std::function<void()>& whileWaiting,
               const VoiceParams& voice) override {
        auto job = std::make_shared<Job>(sapiXml);
        job->voice = voice;
        const auto sentenceLimit =
            SentenceLimitBase + SentenceLimitPerCharacter * static_cast<int>(sapiXml.size());
        Clock::time_point cancelledAt{};
        {
            std::lock_guard lock(state_->m);
            if (!worker_.joinable() || state_->stopping)
                throw std::runtime_error("The speech engine is not open");
            state_->queue.push_back(job);
            current_ = job;
        }
        state_->wake.notify_one();
        Hearing hearing(*job);
        int sendsHeard = 0;   // the sends of the message whose words hearing follows
        size_t hearingId = 0; // the service's number for that send
        struct Forget {
            SpeechDispatcherEngine& engine;
            const Job& job;
            ~Forget() {
                engine.stalled_ = false;
                bool taken;
                size_t msgId;
                {
                    std::lock_guard lock(engine.state_->m); // the worker may send it again meanwhile
                    engine.current_.reset();
                    taken = job.taken;
                    msgId = job.msgId;
                }
                if (taken) ForgetProgress(msgId);
            }
        } forget{*this, *job};
        try {
            for (;;) {
                if (whileWaiting) whileWaiting();
                std::unique_lock lock(state_->m);
                if (state_->finished.wait_for(lock, WaitSlice, [&] { return job->done; })) break;
                const Clock::time_point now = Clock::now();
                if (job->cancelled) {
                    if (cancelledAt == Clock::time_point{}) cancelledAt = now;
                    if (now - cancelledAt > CancelLimit) return; // the worker ends it when it can
                    continue;
                }
                if (job->taken) {
                    const size_t msgId = job->msgId;
                    const int sends = job->sends;
                    const size_t resumeFrom = job->resumeFrom;
                    lock.unlock();
                    if (sends != sendsHeard) {
                        if (sends > 1) { // sent again: heard again from the word it was cut at
                            if (sendsHeard > 0) ForgetProgress(hearingId);
                            hearing.ResumeAt(resumeFrom);
                            if (restartListener_) restartListener_();
                        }
                        sendsHeard = sends;
                        hearingId = msgId;
                    }
                    const std::vector<size_t> words = hearing.Take(TakeProgress(msgId));
                    if (!words.empty()) {
                        lock.lock();
                        state_->moduleReportsWords = true;
                        lock.unlock();
                    }
                    for (size_t word : words)
                        if (wordListener_) wordListener_(job->words[word].begin, job->words[word].end);
                    lock.lock();
                }
                const Pace pace = hearing.PaceAt(now, state_->moduleReportsWords);
                stalled_ = pace != Pace::Moving;
                if (pace == Pace::Stopped || (job->taken && now - job->takenAt > sentenceLimit)) {
                    job->cancelled = true;
                    state_->wake.notify_all();
                    throw std::runtime_error("The speech service stopped responding.");
                }
            }
        } catch (...) {
            std::lock_guard lock(state_->m);
            job->cancelled = true;
            throw;
        }
        if (job->unavailable) throw SpeechServiceUnavailable(job->error);
        if (!job->error.empty()) throw std::runtime_error(job->error);
    }

    void SetWordListener(HeardWordListener listener) override { wordListener_ = std::move(listener); }
    void SetRestartListener(RestartListener listener) override { restartListener_ = std::move(listener); }

    void Cancel() override {
        {
            std::lock_guard lock(state_->m);
            if (current_) current_->cancelled = true;
            for (auto& job : state_->queue)
                job->cancelled = true;
        }
        state_->wake.notify_all();
        Events().changed.notify_all();
    }

    // A service that has not taken the sentence for a while, or has stopped reporting its words,
    // hangs (or is still being started).
    bool OutputStalled() const override { return stalled_; }

    void Close() override {
        if (!worker_.joinable()) return;
        {
            std::lock_guard lock(state_->m);
            state_->stopping = true;
            if (current_) current_->cancelled = true;
        }
        state_->wake.notify_all();
        Events().changed.notify_all();
        // A service that hangs keeps the worker inside libspeechd: it is left to end on its own.
        if (workerEnded_.wait_for(CloseLimit) == std::future_status::ready)
            worker_.join();
        else
            worker_.detach();
        std::lock_guard lock(state_->m);
        for (auto& job : state_->queue)
            job->done = true;
        state_->queue.clear();
        state_->finished.notify_all();
    }

  private:
    std::shared_ptr<State> state_;
    std::shared_ptr<Job> current_; // guarded by state_->m
    std::atomic<bool> stalled_ = false;
    HeardWordListener wordListener_;  // the speaking thread's
    RestartListener restartListener_; // the speaking thread's
    std::thread worker_;
    std::future<void> workerEnded_;
};

} // namespace

std::shared_ptr<SpeechEngine> NewSpeechServiceEngine(SpeechServiceChoice choice) {
    return std::make_shared<SpeechDispatcherEngine>(std::move(choice));
}

std::vector<SpeechServiceVoice> ListSpeechServiceVoices(std::string* defaultModule) {
    // Asked on a thread of its own, so that a service that hangs costs the caller a bounded wait.
    using Voices = std::pair<std::vector<SpeechServiceVoice>, std::string>;
    auto answer = std::make_shared<std::promise<Voices>>();
    std::future<Voices> result = answer->get_future();
    std::thread([answer] {
        try {
            std::unique_ptr<Connection> connection = Connect({});
            std::vector<SpeechServiceVoice> voices;
            std::string module; // before any module is chosen below: the service's default
            if (char* name = spd_get_output_module(connection->spd)) {
                module = name;
                std::free(name);
            }
            std::vector<std::string> modules;
            if (char** list = spd_list_modules(connection->spd)) {
                for (char** m = list; *m; ++m)
                    if (std::string(*m) != "dummy") modules.emplace_back(*m);
                free_spd_modules(list);
            }
            for (const std::string& module : modules) {
                if (spd_set_output_module(connection->spd, module.c_str()) != 0) continue;
                if (SPDVoice** list = spd_list_synthesis_voices(connection->spd)) {
                    for (SPDVoice** v = list; *v; ++v)
                        if ((*v)->name)
                            voices.push_back({module, (*v)->name, (*v)->language ? (*v)->language : ""});
                    free_spd_voices(list);
                }
            }
            answer->set_value({std::move(voices), std::move(module)});
        } catch (...) {
            answer->set_exception(std::current_exception());
        }
    }).detach();
    if (result.wait_for(ServiceAnswerLimit) != std::future_status::ready)
        throw SpeechServiceUnavailable("The speech service stopped responding.");
    Voices voices = result.get();
    if (defaultModule) *defaultModule = std::move(voices.second);
    return std::move(voices.first);
}

} // namespace pathwend
