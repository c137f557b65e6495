// The window program's side of pathwend-engines.so: the engines' functions, each opening the
// module on first use and calling its entry. Linked into the program in place of the engines.
#include <dlfcn.h>

#include <mutex>
#include <stdexcept>

#include "platform/ProfileFile.h"
#include "speech/espeak/EspeakSynth.h"
#include "speech/festival/FestivalSynth.h"
#include "speech/flite/FliteSynth.h"
#include "window/engines/EngineLibrary.h"

namespace pathwend {

std::vector<std::string> EngineModuleCandidates(const std::string& executablePath) {
    const size_t slash = executablePath.rfind('/');
    if (slash == std::string::npos) return {};
    const std::string folder = executablePath.substr(0, slash + 1);
    return {folder + EngineModuleName, folder + "../lib/pathwend/speech/" + EngineModuleName};
}

namespace {

// Opens the module once, with the first call from any thread; the module stays open for the
// life of the process (engines made by it outlive every caller). Throws std::runtime_error naming
// each place tried and why it failed, once for every call while it cannot be opened.
const EngineEntries& Engines() {
    static std::mutex mutex;
    static const EngineEntries* entries = nullptr;
    std::lock_guard lock(mutex);
    if (entries) return *entries;
    std::string tried;
    for (const std::string& path : EngineModuleCandidates(ExecutablePath())) {
        if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            using Entry = const EngineEntries* (*)();
            if (auto entry = reinterpret_cast<Entry>(::dlsym(module, PATHWEND_ENGINE_ENTRIES))) {
                entries = entry();
                return *entries;
            }
        }
        tried += (tried.empty() ? "" : "; ") + std::string(::dlerror());
    }
    throw std::runtime_error("The speech engines cannot be loaded: " + (tried.empty() ? "no module" : tried));
}

} // namespace

int EspeakSampleRate() {
    return Engines().espeakSampleRate();
}

std::vector<std::pair<std::string, std::string>> EspeakVoiceLabels(bool englishOnly) {
    return Engines().espeakVoiceLabels(englishOnly);
}

std::string KnownVoiceName(std::string_view name) {
    return Engines().knownVoiceName(name);
}

std::string VoiceLoadProblem(std::string_view name) {
    return Engines().voiceLoadProblem(name);
}

void SynthesizeToSamples(std::u16string_view sapiXml, const VoiceParams& voice, const SampleSink& sink,
                         const WordSink* words) {
    Engines().synthesizeToSamples(sapiXml, voice, sink, words);
}

std::shared_ptr<SpeechEngine> RunningOrNewEspeakEngine() {
    return Engines().runningOrNewEspeakEngine();
}

Synthesizer& FestivalSynthesizer() {
    return Engines().festivalSynthesizer();
}

void StartFestival(std::string_view voice) {
    Engines().startFestival(voice);
}

Synthesizer& FliteSynthesizer() {
    return Engines().fliteSynthesizer();
}

std::shared_ptr<SpeechEngine> NewSpeechDispatcherEngine(SpeechServiceChoice choice) {
    return Engines().newSpeechDispatcherEngine(std::move(choice));
}

std::vector<SpeechServiceVoice> ListSpeechServiceVoices(std::string* defaultModule) {
    return Engines().listSpeechServiceVoices(defaultModule);
}

} // namespace pathwend
