#pragma once
// --get-voice and the second half of --list-voices: the voices that the engines' shops
// (EngineTable.h) offer to download, and one of them fetched with its progress on stderr.
#include <ostream>
#include <string>
#include <string_view>

namespace pathwend {

// Downloads the voice "PREFIX:NAME", or NAME from the first engine that offers voices to fetch,
// into the voice folder, saying on err how far it got: on a terminal one line that keeps being
// redrawn, elsewhere a line at each tenth. Throws std::runtime_error with the engine's sentence;
// ExportInterrupted on SIGINT, SIGTERM or SIGHUP, after which no file of the voice is left
// half-written under its own name (what came is kept for the next download to go on from).
void FetchVoice(std::string_view name, std::ostream& err, bool terminal);

// Prints the voices the engines offer that are not installed, one a line as --list-voices prints
// the installed ones (name, engine, label), the label followed by how to get the voice; asks no
// network.
void PrintOfferedVoices(std::ostream& out);

} // namespace pathwend
