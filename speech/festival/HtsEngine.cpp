/*
 * Turns full-context labels into samples by calling hts_engine's C functions on a raw block of
 * memory that stands in for an HTS_Engine. The constructor prepares the block and loads one voice
 * file, and the destructor releases what the engine allocated. Each synthesis writes any chosen
 * durations into the labels as times, sets the engine's conditions, runs it, copies out the
 * samples and durations, then empties the engine for the next utterance. All calls on one object
 * share that engine state, so they must not overlap.
 */
#include "speech/festival/HtsEngine.h"

#include <cstdio>
#include <stdexcept>

// hts_engine API 1.07 as compiled into libFestival.a (C linkage; HTS_Boolean is a char).
extern "C" {
struct HTS_Engine;
void HTS_Engine_initialize(HTS_Engine* engine);
char HTS_Engine_load(HTS_Engine* engine, char** voices, size_t numVoices);
size_t HTS_Engine_get_sampling_frequency(HTS_Engine* engine);
size_t HTS_Engine_get_fperiod(HTS_Engine* engine);
void HTS_Engine_set_speed(HTS_Engine* engine, double f);
void HTS_Engine_add_half_tone(HTS_Engine* engine, double f);
void HTS_Engine_set_phoneme_alignment_flag(HTS_Engine* engine, char b);
char HTS_Engine_synthesize_from_strings(HTS_Engine* engine, char** lines, size_t numLines);
size_t HTS_Engine_get_nsamples(HTS_Engine* engine);
double HTS_Engine_get_generated_speech(HTS_Engine* engine, size_t index);
size_t HTS_Engine_get_nstate(HTS_Engine* engine);
size_t HTS_Engine_get_total_state(HTS_Engine* engine);
size_t HTS_Engine_get_state_duration(HTS_Engine* engine, size_t stateIndex);
void HTS_Engine_refresh(HTS_Engine* engine);
void HTS_Engine_clear(HTS_Engine* engine);
}

namespace pathwend {
namespace {

// Room for an HTS_Engine: the structure holds the synthesis conditions and a handful of
// pointers to what it allocates, well under a kilobyte in version 1.07.
constexpr size_t EngineBytes = 16384;

// The struct is declared without a definition, so it cannot be a member or be created by type;
// array new aligns the bytes for any ordinary type.
HTS_Engine* Engine(const std::unique_ptr<unsigned char[]>& bytes) {
    return reinterpret_cast<HTS_Engine*>(bytes.get());
}

// Label times are in units of 100 ns.
std::string WithTimes(const std::string& label, long long start, long long end) {
    // Skips two blank-separated fields, the label's old start and end: "0 500000 a^b-c" keeps
    // "a^b-c". A label without those two times would lose its text.
    size_t at = label.find_first_not_of(' ');
    for (int field = 0; field < 2 && at != std::string::npos; ++field) {
        at = label.find(' ', at);
        if (at != std::string::npos) at = label.find_first_not_of(' ', at);
    }
    char times[64];
    std::snprintf(times, sizeof times, "%lld %lld ", start, end);
    return times + (at == std::string::npos ? std::string() : label.substr(at));
}

} // namespace

HtsEngine::HtsEngine(const std::string& voiceFile) : engine_(new unsigned char[EngineBytes]()) {
    HTS_Engine_initialize(Engine(engine_));
    std::string file = voiceFile;
    char* files[] = {file.data()};
    // The destructor does not run when a constructor throws, so a failed load has to clear the
    // engine itself.
    if (!HTS_Engine_load(Engine(engine_), files, 1)) {
        HTS_Engine_clear(Engine(engine_));
        throw std::runtime_error("Festival's HTS engine could not load " + voiceFile);
    }
}

HtsEngine::~HtsEngine() {
    HTS_Engine_clear(Engine(engine_));
}

int HtsEngine::SampleRate() {
    return static_cast<int>(HTS_Engine_get_sampling_frequency(Engine(engine_)));
}

int HtsEngine::FramePeriod() {
    return static_cast<int>(HTS_Engine_get_fperiod(Engine(engine_)));
}

HtsEngine::Result HtsEngine::Synthesize(const std::vector<std::string>& labels,
                                        const std::vector<int>& frames, double speed, double halfTones) {
    HTS_Engine* engine = Engine(engine_);
    std::vector<std::string> lines = labels;
    if (!frames.empty()) {
        // At 48000 Hz and 240 samples a frame the unit is 50000, so frames of 10 and 4 give the
        // times 0 to 500000 and 500000 to 700000.
        const long long unit = 10000000LL * FramePeriod() / SampleRate(); // 100 ns per frame
        long long start = 0;
        for (size_t i = 0; i < lines.size() && i < frames.size(); ++i) {
            lines[i] = WithTimes(lines[i], start * unit, (start + frames[i]) * unit);
            start += frames[i];
        }
    }
    // These point into the strings of lines, which must stay unchanged until the engine has run.
    std::vector<char*> pointers;
    for (std::string& line : lines)
        pointers.push_back(line.data());
    HTS_Engine_set_phoneme_alignment_flag(engine, frames.empty() ? 0 : 1);
    // Given frames already fix the durations, so the speed argument is then ignored.
    HTS_Engine_set_speed(engine, frames.empty() ? speed : 1.0);
    HTS_Engine_add_half_tone(engine, halfTones);
    const bool ok = HTS_Engine_synthesize_from_strings(engine, pointers.data(), pointers.size());
    Result result;
    if (ok) {
        result.samples.resize(HTS_Engine_get_nsamples(engine));
        for (size_t i = 0; i < result.samples.size(); ++i)
            result.samples[i] = HTS_Engine_get_generated_speech(engine, i);
        // Each label owns the same number of consecutive states: with 5 states, a total of 15
        // yields three lengths. The check for zero keeps the loop from running forever.
        const size_t states = HTS_Engine_get_nstate(engine);
        const size_t total = HTS_Engine_get_total_state(engine);
        for (size_t first = 0; states > 0 && first + states <= total; first += states) {
            size_t length = 0;
            for (size_t s = first; s < first + states; ++s)
                length += HTS_Engine_get_state_duration(engine, s);
            result.frames.push_back(static_cast<int>(length));
        }
    }
    // Refreshing frees the utterance's results, so it follows the copying; it precedes the throw
    // so that a failed utterance leaves nothing behind.
    HTS_Engine_refresh(engine);
    HTS_Engine_add_half_tone(engine, 0);
    if (!ok) throw std::runtime_error("Festival's HTS engine could not synthesize an utterance");
    return result;
}

} // namespace pathwend
