#pragma once
// Getting Piper voices from the model hub (HubEndpoint(), rhasspy/piper-voices), only when the
// listener asks. The hub's list of voices (VoiceCatalog.h) gives each file's size and digest;
// the files come into the voice folder under the names NAME.onnx.part and NAME.onnx.json.part,
// which a later download of the same voice goes on from, and take their own names only once both
// are whole and checked: the configuration last, so that the voice counts as installed
// (PiperVoices.h) only when it can speak. One program at a time downloads a voice: another one
// that tries meanwhile is told so.
#include "speech/EngineTable.h"

namespace pathwend {

// The voices offered and their download (EngineTable.h's VoiceShop). offered() lists the known
// voices (PiperVoices.h); with the network, their sizes (the model and its configuration) and
// licences (their model cards; empty where a voice has none). get() takes "piper:NAME" or NAME,
// any voice of the hub's list, and throws std::runtime_error with a sentence that names the voice:
// the hub has no such voice, cannot be reached, sent a damaged file (nothing kept), the disk is
// full (nothing kept), or the download was cancelled (what came is kept for the next one).
const VoiceShop& PiperShop();

} // namespace pathwend
