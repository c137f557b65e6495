#pragma once
// Getting Piper voices from the model hub, only when the listener asks.
#include "speech/EngineTable.h"

namespace pathwend {

// The voices offered and their download (EngineTable.h's VoiceShop).
const VoiceShop& PiperShop();

} // namespace pathwend
