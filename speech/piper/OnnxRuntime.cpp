/*
 * Finds the ONNX Runtime library while the program runs and speaks through it. Runtime looks for
 * the library once and hands its API to the C++ wrapper, which has none until then because of
 * ORT_API_MANUAL_INIT; so it has to succeed before Environment or a session is made. The
 * VoiceModel constructor sees to that order and loads a prepared model, and Run matches the
 * caller's data to the model's inputs by name and copies out the audio and the lengths.
 */
#include "speech/piper/OnnxRuntime.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

#define ORT_API_MANUAL_INIT
#include <onnxruntime_cxx_api.h>
#undef ORT_API_MANUAL_INIT

#include "speech/VoiceFiles.h"
#include "speech/piper/OnnxGraph.h"

namespace pathwend {
namespace {

// The names the system's runtime goes by: the upstream name and Debian's, newest first.
std::vector<std::string> SystemNames() {
    std::vector<std::string> names = {"libonnxruntime.so.1", "libonnxruntime.so"};
    // The lowest name tried is that of the version whose headers this is built with.
    for (int minor = 40; minor >= ORT_API_VERSION; --minor)
        names.push_back("libonnxruntime.so.1." + std::to_string(minor));
    return names;
}

// What OpenRuntime returns has either an api or a problem, never both.
struct Opened {
    const OrtApi* api = nullptr;
    std::string problem;
};

Opened OpenRuntime() {
    std::vector<std::string> candidates;
    const std::string chosen = CurrentVoiceFiles().runtime;
    const char* named = std::getenv("PATHWEND_ONNXRUNTIME");
    // The settings file goes before the environment variable, and that before the system's names.
    // A library named by either is the only candidate: if it cannot be opened, the system's are
    // not tried in its place.
    if (!chosen.empty())
        candidates = {chosen};
    else if (named && named[0])
        candidates = {named};
    else
        candidates = SystemNames();
    std::string tried;
    for (const std::string& name : candidates) {
        // RTLD_NOW makes a library with unresolved symbols fail here and not at some later call;
        // RTLD_LOCAL keeps its symbols from serving other libraries.
        void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            // The loader's own words are kept only for a single candidate; with a list they would
            // be about just one of many names.
            if (candidates.size() == 1) tried = dlerror();
            continue;
        }
        using GetApiBase = const OrtApiBase* (*)();
        auto base = reinterpret_cast<GetApiBase>(dlsym(library, "OrtGetApiBase"));
        // GetApi returns null when the library is older than the API version asked for.
        const OrtApi* api = base ? base()->GetApi(ORT_API_VERSION) : nullptr;
        if (api) return {api, {}}; // kept open for the rest of the process
        // Copied into a string before dlclose, since the text belongs to the library.
        const std::string version = base ? base()->GetVersionString() : "unknown";
        dlclose(library);
        // Ends the search: names further down the list are not tried after a library that opened
        // but was too old.
        return {nullptr, "The ONNX Runtime library " + name + " (version " + version +
                             ") is too old for the neural voices, which need 1.21 or later. " +
                             RuntimeAdvice()};
    }
    return {nullptr, "The neural voices need ONNX Runtime, which cannot be found" +
                         (tried.empty() ? std::string(".") : " (" + tried + ").") + " " + RuntimeAdvice()};
}

// The outcome is kept for the life of the process, a failure too, so a runtime installed later is
// found only after a restart. InitApi is called inside call_once, so no thread gets the result
// before the wrapper is ready.
const Opened& Runtime() {
    static std::once_flag once;
    static Opened opened;
    std::call_once(once, [] {
        opened = OpenRuntime();
        if (opened.api) Ort::InitApi(opened.api);
    });
    return opened;
}

// Made at the first call, which must come after Runtime has succeeded, as building it already
// calls the API. All sessions share it.
Ort::Env& Environment() {
    static Ort::Env env(ORT_LOGGING_LEVEL_ERROR, "pathwend");
    return env;
}

} // namespace

std::string RuntimeAdvice() {
    return "On Debian 13 install the package libonnxruntime1.21; elsewhere install the onnxruntime "
           "release (or \"pip install onnxruntime\") and name its libonnxruntime.so in [Voice] OnnxRuntime= "
           "of the settings file or in PATHWEND_ONNXRUNTIME.";
}

// Empty when the runtime can be used. The first call may be the one that searches for the library
// and loads it.
std::string RuntimeProblem() {
    return Runtime().problem;
}

struct VoiceModel::Session {
    Ort::Session session{nullptr};
    // Kept here because Run asks for this output by name each time.
    std::string durations;
};

VoiceModel::VoiceModel(const std::string& bytes, const std::string& durationsOutput, int threads,
                       bool keepMemory)
    : session_(std::make_unique<Session>()) {
    // Stands before the first session option, since those need the API, and outside the try, so
    // RuntimeMissing reaches the caller as it is.
    if (!Runtime().api) throw RuntimeMissing(Runtime().problem);
    try {
        Ort::SessionOptions options;
        options.SetIntraOpNumThreads(threads);
        // Nodes run one after another; the threads given above share the work inside a node.
        options.SetInterOpNumThreads(1);
        options.SetExecutionMode(ORT_SEQUENTIAL);
        options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
        // Without the runtime's arena the memory a long sentence needed is given back: the window
        // holds 309 MB instead of 441 MB after its first sentences. Every text then maps, clears
        // and unmaps its tensors' pages afresh, which costs an export's worker a sixth of its CPU.
        if (!keepMemory) {
            options.DisableCpuMemArena();
            options.DisableMemPattern();
        }
        // Threads that wait for work sleep at once: no CPU while the voice is idle.
        options.AddConfigEntry("session.intra_op.allow_spinning", "0");
        session_->session = Ort::Session(Environment(), bytes.data(), bytes.size(), options);
        session_->durations = durationsOutput;
    } catch (const Ort::Exception& e) {
        throw std::runtime_error(std::string("ONNX Runtime could not load the voice: ") + e.what());
    }
}

// Defined here, where Session is a complete type, as unique_ptr needs in order to delete it.
VoiceModel::~VoiceModel() = default;

// lengthFactors needs one factor for each id: five ids make an input shaped [1, 5] and factors
// shaped [1, 1, 5].
ModelOutput VoiceModel::Run(std::span<const int64_t> ids, const float scales[3],
                            std::span<const float> lengthFactors, int64_t speaker) const {
    try {
        // The tensors made with this borrow the caller's memory, so ids, scales, factors and the
        // two locals below must last until the session has run. The const_casts only satisfy
        // CreateTensor's signature; the runtime reads its inputs.
        const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
        const int64_t count = static_cast<int64_t>(ids.size());
        const int64_t idsShape[] = {1, count};
        const int64_t lengthShape[] = {1};
        const int64_t scalesShape[] = {3};
        const int64_t factorsShape[] = {1, 1, count};
        int64_t length = count;
        int64_t speakerId = speaker;
        std::vector<Ort::Value> inputs;
        std::vector<const char*> names;
        Ort::AllocatorWithDefaultOptions allocator;
        // Owns the texts that names points to. When the vector grows the owners move but the texts
        // stay put, so the pointers hold.
        std::vector<Ort::AllocatedStringPtr> held;
        // The model is asked which inputs it has, so one without "sid" simply never gets the
        // speaker.
        for (size_t i = 0; i < session_->session.GetInputCount(); ++i) {
            held.push_back(session_->session.GetInputNameAllocated(i, allocator));
            const std::string_view name = held.back().get();
            if (name == "input")
                inputs.push_back(Ort::Value::CreateTensor<int64_t>(memory, const_cast<int64_t*>(ids.data()),
                                                                   ids.size(), idsShape, 2));
            else if (name == "input_lengths")
                inputs.push_back(Ort::Value::CreateTensor<int64_t>(memory, &length, 1, lengthShape, 1));
            else if (name == "scales")
                inputs.push_back(
                    Ort::Value::CreateTensor<float>(memory, const_cast<float*>(scales), 3, scalesShape, 1));
            else if (name == "sid")
                inputs.push_back(Ort::Value::CreateTensor<int64_t>(memory, &speakerId, 1, lengthShape, 1));
            else if (name == DurationScalesInput)
                inputs.push_back(Ort::Value::CreateTensor<float>(
                    memory, const_cast<float*>(lengthFactors.data()), lengthFactors.size(), factorsShape, 3));
            else
                throw std::runtime_error("The voice's model asks for an input it is not given: " +
                                         std::string(name));
            // Pushed in step with inputs, as Run pairs the two by position.
            names.push_back(held.back().get());
        }
        // Results come back in this order: the audio first, then the lengths.
        const char* outputs[] = {"output", session_->durations.c_str()};
        std::vector<Ort::Value> results = session_->session.Run(Ort::RunOptions{nullptr}, names.data(),
                                                                inputs.data(), inputs.size(), outputs, 2);
        ModelOutput out;
        // The results free their memory when this method ends, so the numbers are copied out,
        // flattened to one row whatever the tensor's shape.
        const auto copy = [](const Ort::Value& value, std::vector<float>& into) {
            const size_t n = value.GetTensorTypeAndShapeInfo().GetElementCount();
            const float* data = value.GetTensorData<float>();
            into.assign(data, data + n);
        };
        copy(results.at(0), out.audio);
        copy(results.at(1), out.durations);
        return out;
    } catch (const Ort::Exception& e) {
        // Only the runtime's own exceptions are reworded; the one for an unknown input is no
        // Ort::Exception and passes unchanged.
        throw std::runtime_error(std::string("The neural voice failed: ") + e.what());
    }
}

} // namespace pathwend
