#pragma once
// Reduction of an image to at most 256 colours for the 8-bit palette bitmaps.
#include <cstdint>
#include <vector>

#include "image.h"

namespace skingen {

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<Rgb> palette;            // at most 256 entries
  std::vector<std::uint8_t> indices;   // row-major, top line first
};

// Every colour set with Image::Set keeps its own palette entry; when there are more colours
// than fit, the shaded ones are approximated (median cut, refined by a few k-means passes).
// Throws std::runtime_error when the exact colours alone do not fit.
IndexedImage ReduceToPalette(const Image& image, std::size_t max_colours = 256);

}  // namespace skingen
