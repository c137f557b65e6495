// The registration of the engines: the one file above the engine folders that includes them.
#include "speech/EngineTable.h"

#include "speech/espeak/EspeakSynth.h"
#include "speech/festival/FestivalSynth.h"
#include "speech/flite/FliteSynth.h"

namespace pathwend {

std::span<const EngineRow> EngineTable() {
    static const EngineRow rows[] = {
        FestivalRow(), // festival:...
        FliteRow(),    // flite:...
        EspeakRow(),   // its voices go by their own names: last
    };
    return rows;
}

} // namespace pathwend
