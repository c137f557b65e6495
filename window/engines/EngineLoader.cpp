// The window program's side of pathwend-engines.so: the engines' functions, each opening the
// module on first use and calling its entry. Linked into the program in place of the engines.
#include <dlfcn.h>

#include <mutex>
#include <stdexcept>

#include "platform/ProfileFile.h"
#include "window/engines/EngineLibrary.h"

namespace pathwend {

std::vector<std::string> EngineModuleCandidates(const std::string& executablePath) {
    const size_t slash = executablePath.rfind('/');
    if (slash == std::string::npos) return {};
    const std::string folder = executablePath.substr(0, slash + 1);
    return {folder + EngineModuleName, folder + "../lib/pathwend/speech/" + EngineModuleName};
}

namespace {

// Opens the module once, with the first call from any thread, and hands it the voice folder the
// program was given; the module stays open for the life of the process (engines made by it
// outlive every caller). Throws std::runtime_error naming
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
                entries->setVoiceFiles(CurrentVoiceFiles());
                return *entries;
            }
        }
        tried += (tried.empty() ? "" : "; ") + std::string(::dlerror());
    }
    throw std::runtime_error("The speech engines cannot be loaded: " + (tried.empty() ? "no module" : tried));
}

} // namespace

std::span<const EngineRow> EngineTable() {
    return Engines().engineTable();
}

std::shared_ptr<SpeechEngine> RunningOrNewVoicePlayer() {
    return Engines().runningOrNewVoicePlayer();
}

std::shared_ptr<SpeechEngine> NewSpeechServiceEngine(SpeechServiceChoice choice) {
    return Engines().newSpeechServiceEngine(std::move(choice));
}

std::vector<SpeechServiceVoice> ListSpeechServiceVoices(std::string* defaultModule) {
    return Engines().listSpeechServiceVoices(defaultModule);
}

} // namespace pathwend
