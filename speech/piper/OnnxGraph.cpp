/*
 * Rewrites a serialized ONNX model without a protocol buffers library. Fields splits a message
 * into views of its bytes, ReadNode picks out what has to be known of a node, and the Put
 * functions write messages from the innermost outwards. PrepareModel walks the graph once, copying
 * most fields, replacing the noise nodes and redirecting the Ceil node; then it appends the new
 * nodes, tensors, input and output and puts the new graph in the old one's place. The views point
 * into the caller's bytes, which must stay in place until it returns.
 */
#include "speech/piper/OnnxGraph.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace pathwend {
namespace {

// One field of a message as it stands in the bytes: its number, its wire type and, for a
// length-delimited field, its payload; for the others, the value's bytes as written.
struct Field {
    uint32_t number = 0;
    uint32_t wire = 0;
    std::string_view data;
};

// Protocol buffers' wire types; 3 and 4, the old groups, are left out, and Fields refuses them as
// damage.
enum Wire : uint32_t { Varint = 0, Fixed64 = 1, Delimited = 2, Fixed32 = 5 };

// The message fields ONNX's schema gives them.
namespace onnx {
constexpr uint32_t ModelGraph = 7;
constexpr uint32_t GraphNode = 1, GraphInitializer = 5, GraphInput = 11, GraphOutput = 12;
constexpr uint32_t NodeInput = 1, NodeOutput = 2, NodeName = 3, NodeOpType = 4, NodeAttribute = 5;
constexpr uint32_t AttributeName = 1;
constexpr uint32_t TensorDims = 1, TensorDataType = 2, TensorName = 8, TensorRawData = 9;
constexpr uint32_t TensorFloat = 1, TensorInt64 = 7;
constexpr uint32_t ValueInfoName = 1, ValueInfoType = 2;
constexpr uint32_t TypeTensor = 1, TensorTypeElement = 1;
} // namespace onnx

// Each byte carries seven bits, the lowest first, and its top bit says whether more follow: AC 02
// is 0x2C + (2 << 7) = 300. Moves at past the number. Ten bytes cover 64 bits, so a tenth that
// still asks for more is damage.
uint64_t ReadVarint(std::string_view bytes, size_t& at) {
    uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= bytes.size()) throw ModelError("The voice's model is cut short.");
        const auto byte = static_cast<uint8_t>(bytes[at++]);
        value |= uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return value;
    }
    throw ModelError("The voice's model is damaged.");
}

// Splits one level only: a nested message stays a Delimited field until Fields is called on its
// data. Empty bytes give no fields.
std::vector<Field> Fields(std::string_view bytes) {
    std::vector<Field> fields;
    size_t at = 0;
    while (at < bytes.size()) {
        const uint64_t key = ReadVarint(bytes, at);
        // A key of 0x3A (58) is field 7 of wire type 2, the graph in a model.
        Field field{static_cast<uint32_t>(key >> 3), static_cast<uint32_t>(key & 7), {}};
        const size_t start = at;
        switch (field.wire) {
        case Varint:
            // Read only to find its end; data keeps the bytes as written, so PutField can give
            // them back unchanged.
            ReadVarint(bytes, at);
            break;
        case Fixed64:
            at += 8;
            break;
        case Fixed32:
            at += 4;
            break;
        case Delimited: {
            const uint64_t size = ReadVarint(bytes, at);
            // Compared with what is left and not as at + size, which a huge size could make wrap
            // around.
            if (size > bytes.size() - at) throw ModelError("The voice's model is cut short.");
            at += size;
            field.data = bytes.substr(at - size, size);
            fields.push_back(field);
            continue;
        }
        default:
            throw ModelError("The voice's model is damaged.");
        }
        // The fixed widths were added unchecked, so at may lie past the end here; substr must not
        // see that.
        if (at > bytes.size()) throw ModelError("The voice's model is cut short.");
        field.data = bytes.substr(start, at - start);
        fields.push_back(field);
    }
    return fields;
}

// The reverse of ReadVarint: 300 becomes AC 02, and 0 a single zero byte.
void PutVarint(std::string& out, uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

void PutKey(std::string& out, uint32_t number, uint32_t wire) {
    PutVarint(out, (uint64_t(number) << 3) | wire);
}

// The length goes before the data, so a nested message must be finished before it is put into its
// parent.
void PutBytes(std::string& out, uint32_t number, std::string_view data) {
    PutKey(out, number, Delimited);
    PutVarint(out, data.size());
    out.append(data);
}

void PutInt(std::string& out, uint32_t number, uint64_t value) {
    PutKey(out, number, Varint);
    PutVarint(out, value);
}

// A field as it stood.
void PutField(std::string& out, const Field& field) {
    // data leaves out a Delimited field's length, so that is written anew; for the other wire
    // types data is the whole value.
    if (field.wire == Delimited) {
        PutBytes(out, field.number, field.data);
    } else {
        PutKey(out, field.number, field.wire);
        out.append(field.data);
    }
}

// The parts of a node that PrepareModel decides by, along with all its fields in their order, so
// that it can be written again with nothing lost.
struct Node {
    std::string_view opType;
    std::vector<std::string_view> inputs;
    std::vector<std::string_view> outputs;
    std::vector<Field> fields;
    bool plainAttributes = true; // none but dtype (a random node of the default mean and scale)
};

Node ReadNode(std::string_view bytes) {
    Node node;
    node.fields = Fields(bytes);
    for (const Field& f : node.fields) {
        if (f.wire != Delimited) continue;
        if (f.number == onnx::NodeOpType) node.opType = f.data;
        if (f.number == onnx::NodeInput) node.inputs.push_back(f.data);
        if (f.number == onnx::NodeOutput) node.outputs.push_back(f.data);
        // An attribute such as mean or scale makes the noise differ from the standard normal kind,
        // and PrepareModel then leaves the node as it is.
        if (f.number == onnx::NodeAttribute)
            for (const Field& a : Fields(f.data))
                if (a.number == onnx::AttributeName && a.wire == Delimited && a.data != "dtype")
                    node.plainAttributes = false;
    }
    return node;
}

// The order of inputs and outputs counts, since ONNX tells a node's arguments apart by position.
std::string NodeBytes(std::string_view opType, std::vector<std::string_view> inputs,
                      std::vector<std::string_view> outputs, std::string_view name) {
    std::string out;
    for (std::string_view input : inputs)
        PutBytes(out, onnx::NodeInput, input);
    for (std::string_view output : outputs)
        PutBytes(out, onnx::NodeOutput, output);
    PutBytes(out, onnx::NodeName, name);
    PutBytes(out, onnx::NodeOpType, opType);
    return out;
}

// raw must hold as many elements of the type as the dims multiply to; nothing here checks it.
std::string TensorBytes(std::string_view name, uint32_t type, const std::vector<int64_t>& dims,
                        std::string_view raw) {
    std::string out;
    for (int64_t dim : dims)
        PutInt(out, onnx::TensorDims, static_cast<uint64_t>(dim));
    PutInt(out, onnx::TensorDataType, type);
    PutBytes(out, onnx::TensorName, name);
    PutBytes(out, onnx::TensorRawData, raw);
    return out;
}

std::string Int64Raw(int64_t value) {
    std::string raw(sizeof value, '\0');
    std::memcpy(raw.data(), &value, sizeof value); // little-endian, as ONNX keeps raw data
    return raw;
}

// Built from the inside out: the element type, the tensor type around it, then the named value. No
// shape is given, so the graph leaves it open.
std::string FloatValueInfo(std::string_view name) {
    std::string element, tensor, info;
    PutInt(element, onnx::TensorTypeElement, onnx::TensorFloat);
    PutBytes(tensor, onnx::TypeTensor, element);
    PutBytes(info, onnx::ValueInfoName, name);
    PutBytes(info, onnx::ValueInfoType, tensor);
    return info;
}

// Normal noise of mean 0 and deviation 1 from seed: splitmix64 for the uniform numbers, the
// Box-Muller transform for the normal ones (the same on every machine and library).
std::string NormalNoise(size_t count, uint64_t seed) {
    std::string raw(count * sizeof(float), '\0');
    uint64_t state = seed;
    const auto next = [&state] {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    };
    // The shift leaves 53 bits, and the divisor is 2 to the 53rd. The added half keeps zero out,
    // whose logarithm would be infinite.
    const auto uniform = [&] { return (double(next() >> 11) + 0.5) / 9007199254740992.0; }; // (0, 1)
    auto* out = reinterpret_cast<float*>(raw.data());
    // Each pair of uniform numbers gives two normal ones; with an odd count the last sine is
    // dropped.
    for (size_t i = 0; i < count; i += 2) {
        // Radius and angle are drawn in separate statements, which fixes the order in which they
        // take numbers from the sequence.
        const double radius = std::sqrt(-2.0 * std::log(uniform()));
        const double angle = 2.0 * M_PI * uniform();
        out[i] = static_cast<float>(radius * std::cos(angle));
        if (i + 1 < count) out[i + 1] = static_cast<float>(radius * std::sin(angle));
    }
    return raw;
}

constexpr std::string_view NoiseName = "pathwend_noise";

// The nodes that stand for a random node: its input's shape, the number of its elements, a slice
// of the noise that long from start, shaped as the input.
std::string NoiseNodes(const Node& random, int index, int64_t start, std::string& initializers) {
    // The index keeps the names of several replaced nodes apart: index 2 gives
    // "pathwend_noise_2_shape".
    const std::string p = "pathwend_noise_" + std::to_string(index) + "_";
    const std::string shape = p + "shape", count = p + "count", from = p + "from", to = p + "to",
                      flat = p + "flat";
    // A list of one element and not a scalar, as Slice wants its bounds.
    std::string startTensor = TensorBytes(from, onnx::TensorInt64, {1}, Int64Raw(start));
    std::string graph;
    PutBytes(initializers, onnx::GraphInitializer, startTensor);
    PutBytes(graph, onnx::GraphNode, NodeBytes("Shape", {random.inputs.at(0)}, {shape}, p + "Shape"));
    // ReduceProd keeps the reduced dimension by default, so count is a list of one as well. An
    // input shaped [1, 192, 50] gives 9600; with start 7919 the slice runs from 7919 to 17519.
    PutBytes(graph, onnx::GraphNode, NodeBytes("ReduceProd", {shape}, {count}, p + "ReduceProd"));
    PutBytes(graph, onnx::GraphNode, NodeBytes("Add", {count, from}, {to}, p + "Add"));
    PutBytes(graph, onnx::GraphNode, NodeBytes("Slice", {NoiseName, from, to}, {flat}, p + "Slice"));
    // Takes over the random node's output name, so the nodes that read it need no change.
    PutBytes(graph, onnx::GraphNode,
             NodeBytes("Reshape", {flat, shape}, {random.outputs.at(0)}, p + "Reshape"));
    return graph;
}

} // namespace

// The parameter onnx does not get in the way of the namespace onnx: a name before :: is not looked
// up among variables.
PreparedModel PrepareModel(std::string_view onnx, uint64_t seed) {
    const std::vector<Field> model = Fields(onnx);
    const Field* graphField = nullptr;
    for (const Field& f : model)
        if (f.number == onnx::ModelGraph && f.wire == Delimited) graphField = &f;
    if (!graphField) throw ModelError("The voice's model holds no graph.");

    PreparedModel prepared;
    std::string graph, added, initializers;
    // Each random node's noise starts this far into the noise after the previous one's.
    constexpr int64_t NoiseStride = 7919;
    // Its being set also marks that a Ceil node was seen; a second one would leave it unclear
    // which gives the phonemes' lengths.
    std::optional<std::string> ceilInput;
    for (const Field& f : Fields(graphField->data)) {
        if (f.number != onnx::GraphNode || f.wire != Delimited) {
            PutField(graph, f);
            continue;
        }
        Node node = ReadNode(f.data);
        // A random node that fails this test is copied below and goes on drawing its own noise;
        // noiseNodes does not count it.
        if (node.opType == "RandomNormalLike" && node.plainAttributes && node.inputs.size() == 1 &&
            node.outputs.size() == 1) {
            // noiseNodes is both the index and the measure of the start, hence raised only
            // afterwards: the nodes start at 0, 7919, 15838 and so on.
            added += NoiseNodes(node, prepared.noiseNodes, NoiseStride * prepared.noiseNodes, initializers);
            ++prepared.noiseNodes;
            continue;
        }
        if (node.opType == "Ceil" && node.inputs.size() == 1 && node.outputs.size() == 1) {
            if (ceilInput)
                throw ModelError("The voice's model is not a Piper voice's: it has two Ceil nodes.");
            ceilInput = std::string(node.inputs[0]);
            prepared.durationsOutput = std::string(node.outputs[0]);
            // The same node, reading the scaled lengths.
            std::string rewritten;
            // Only the input's name changes. The output keeps its name, so the rest of the graph
            // reads the scaled lengths with no further edits.
            for (const Field& nf : node.fields)
                if (nf.number == onnx::NodeInput)
                    PutBytes(rewritten, onnx::NodeInput, "pathwend_scaled_lengths");
                else
                    PutField(rewritten, nf);
            PutBytes(graph, onnx::GraphNode, rewritten);
            continue;
        }
        PutField(graph, f);
    }
    if (!ceilInput)
        throw ModelError("The voice's model is not a Piper voice's: it gives no phoneme lengths.");
    // The scaling comes before the rounding up: a length of 2.3 with a factor of 1.5 is 3.45 and
    // becomes 4 frames. A factor of 1 changes nothing.
    PutBytes(added, onnx::GraphNode,
             NodeBytes("Mul", {*ceilInput, DurationScalesInput}, {"pathwend_scaled_lengths"},
                       "pathwend_scale_lengths"));
    if (prepared.noiseNodes > 0) {
        // Even the node that starts last has NoiseChannels * NoiseFrames numbers ahead of it. With
        // two nodes that makes 3145728 + 15838 = 3161566 floats.
        const int64_t count = NoiseChannels * NoiseFrames + NoiseStride * prepared.noiseNodes;
        PutBytes(initializers, onnx::GraphInitializer,
                 TensorBytes(NoiseName, onnx::TensorFloat, {count}, NormalNoise(size_t(count), seed)));
    }
    // Repeated fields of different kinds may stand in any order in a message. The new input and
    // output follow the old ones, which keep their positions.
    graph += added;
    graph += initializers;
    PutBytes(graph, onnx::GraphInput, FloatValueInfo(DurationScalesInput));
    PutBytes(graph, onnx::GraphOutput, FloatValueInfo(prepared.durationsOutput));

    // One allocation for the whole model; the 16 spare bytes allow for a longer length in front of
    // the graph.
    prepared.bytes.reserve(onnx.size() + graph.size() - graphField->data.size() + 16);
    for (const Field& f : model)
        if (&f == graphField)
            PutBytes(prepared.bytes, onnx::ModelGraph, graph);
        else
            PutField(prepared.bytes, f);
    return prepared;
}

} // namespace pathwend
