#pragma once
// ONNX Runtime, opened when a neural voice first speaks: the library the listener's settings or
// PATHWEND_ONNXRUNTIME name, else the system's (Debian 13's libonnxruntime1.21, any release from
// 1.21 on). Its C API is taken through the table of functions the library hands out, so nothing
// of it is linked into the program.
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace pathwend {

// Thrown when no usable runtime library is found; what() says what to install.
class RuntimeMissing : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The sentence that says how to get the runtime, for a voice that cannot speak without it.
std::string RuntimeAdvice();

// Whether a runtime library can be opened (tried once per process); its problem otherwise.
std::string RuntimeProblem();

// What one run of a voice's model gives.
struct ModelOutput {
    std::vector<float> audio;     // the samples, about -1..1
    std::vector<float> durations; // frames of each phoneme id
};

// A prepared model (OnnxGraph.h) loaded into a session of the runtime: one run at a time.
class VoiceModel {
  public:
    // Loads the model from its bytes with threads intra-op threads, one operator after another;
    // with keepMemory the runtime keeps what a text needed for the next one (its arena).
    // Throws RuntimeMissing, or std::runtime_error when the runtime refuses the model.
    VoiceModel(const std::string& bytes, const std::string& durationsOutput, int threads,
               bool keepMemory = false);
    ~VoiceModel();
    VoiceModel(const VoiceModel&) = delete;
    VoiceModel& operator=(const VoiceModel&) = delete;

    // Runs it on the phoneme ids with the scales (noise, length, noise of the lengths), the
    // speaker (ignored by a voice of one speaker) and a factor of each id's length.
    ModelOutput Run(std::span<const int64_t> ids, const float scales[3], std::span<const float> lengthFactors,
                    int64_t speaker) const;

  private:
    struct Session;
    std::unique_ptr<Session> session_;
};

} // namespace pathwend
