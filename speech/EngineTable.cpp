// The registration of the engines: the one file above the engine folders that includes them.
#include "speech/EngineTable.h"

#include "speech/espeak/EspeakSynth.h"
#include "speech/festival/FestivalSynth.h"
#include "speech/flite/FliteSynth.h"
#ifdef PATHWEND_NEURAL_VOICES
#include "speech/piper/PiperSynth.h"
#endif

namespace pathwend {

std::span<const EngineRow> EngineTable() {
    static const EngineRow rows[] = {
#ifdef PATHWEND_NEURAL_VOICES
        PiperRow(), // piper:...
#endif
        FestivalRow(), // festival:...
        FliteRow(),    // flite:...
        EspeakRow(),   // its voices go by their own names: last
    };
    return rows;
}

Phonemizer TablePhonemizer() {
    for (const EngineRow& row : EngineTable())
        if (row.phonemizer) return row.phonemizer;
    return nullptr;
}

} // namespace pathwend
