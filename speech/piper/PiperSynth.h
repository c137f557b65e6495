#pragma once
// Piper's neural voices (VITS models exported to ONNX, from the model hub's rhasspy/piper-voices)
// spoken through ONNX Runtime, opened when a voice first speaks. The text becomes IPA by the
// table's phonemizer clause by clause, the phonemes ids by the voice's own map; the model gives
// the samples and, from its duration predictor, each phoneme's length, so each word's first
// sample is exact. The voices are files in the voice folder (VoiceFiles.h), named "piper:NAME".
#include <string>
#include <string_view>

#include "speech/EngineTable.h"
#include "speech/Synthesizer.h"

namespace pathwend {

// Piper's row of the table of engines: its installed voices named "piper:NAME", the narrator's
// default among them first.
EngineRow PiperRow();

// Piper's synthesizer, one per process.
Synthesizer& PiperSynthesizer();

} // namespace pathwend
