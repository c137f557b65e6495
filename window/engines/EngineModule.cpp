// The engines' side of pathwend-engines.so: the table of what the window program calls in them.
#include "window/engines/EngineLibrary.h"

extern "C" const pathwend::EngineEntries* pathwend_engine_entries() {
    using namespace pathwend;
    static const EngineEntries entries{
        EngineTable,
        RunningOrNewVoicePlayer,
        NewSpeechServiceEngine,
        ListSpeechServiceVoices,
        SetVoiceFiles,
    };
    return &entries;
}
