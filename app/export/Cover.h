#pragma once
// The book's cover, drawn by the tool for every container that carries one.
#include <vector>

namespace pathwend {

// A square JPEG of side pixels of the book's cover.
std::vector<unsigned char> BookCoverJpeg(int side = 1400);

} // namespace pathwend
