#pragma once
// --speakers: who speaks each quotation of the book, one line each.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "export/common/ExportOptions.h"

namespace pathwend {

// The lines of the listing for viewText from position from: each quotation that ends after it, in
// order, as its position in the view's text (from itself for the quotation it falls inside), a tab,
// SpeakerLabel's speaker, a tab, and its first words from there as the book prints them (UTF-8).
std::string SpeakerListing(std::string_view viewText, int32_t from);

// Prints SpeakerListing of the options' book from options.from to out. Throws std::runtime_error
// when the book cannot be loaded or out cannot be written.
void WriteSpeakers(const ExportOptions& options, std::ostream& out);

} // namespace pathwend
