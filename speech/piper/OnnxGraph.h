#pragma once
// A Piper voice's model, changed in memory as it is loaded (the file stays as it was downloaded):
// the phonemes' lengths made an output of the graph and scalable phoneme by phoneme, and the
// noise the model draws made the same for the same text. Read and written in the protocol
// buffers' wire format, of which only the few messages of ONNX named here are taken apart; every
// other byte is copied as it is.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pathwend {

// The names of the inputs and outputs of a prepared model.
inline constexpr std::string_view DurationScalesInput = "pathwend_duration_scales";

struct PreparedModel {
    std::string bytes;           // the changed ModelProto
    std::string durationsOutput; // the name of the phonemes' lengths, in frames
    int noiseNodes = 0;          // the random nodes given fixed noise
};

// Thrown for bytes that are not an ONNX model, or a model that is not a Piper voice's.
class ModelError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The longest output, in frames, for which the noise is fixed; a text run longer than this is
// refused by the runtime (the caller cuts its texts shorter).
inline constexpr int64_t NoiseFrames = 16384;
inline constexpr int64_t NoiseChannels = 192;

// Changes a Piper model (a VITS graph with one Ceil node over the phonemes' lengths and
// RandomNormalLike nodes for its noise):
// - the Ceil node's input is multiplied by a new input DurationScalesInput (float, one factor per
//   phoneme id, shaped as the lengths: [1, 1, ids]) and its output is an output of the graph;
// - each RandomNormalLike node (of the default mean and scale) becomes a slice of one fixed
//   vector of normal noise drawn from seed, shaped like its input, so the same input gives the
//   same noise whatever ran before.
// Throws ModelError.
PreparedModel PrepareModel(std::string_view onnx, uint64_t seed);

} // namespace pathwend
