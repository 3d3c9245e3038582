#pragma once
// Pictures: decoded bitmaps that controls draw from. A picture is shared by reference; it is
// freed when the last reference goes. Nothing is cached: every load decodes afresh.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "toolkit/bitmap.h"
#include "toolkit/error.h"

namespace toolkit {

struct PictureData {
  Bitmap image;
  // Per-pixel opacity (0 transparent, 255 opaque), empty when the picture is fully opaque.
  std::vector<std::uint8_t> mask;
  bool HasMask() const { return !mask.empty(); }
};

using Picture = std::shared_ptr<const PictureData>;

// Decodes a BMP (8-bit palette, 24- or 32-bit) from memory. Throws Error on malformed data.
Picture LoadPictureFromMemory(std::span<const std::uint8_t> bytes);

// Size of a picture in twips (pixels x 15).
double PictureWidthTwips(const Picture& p);
double PictureHeightTwips(const Picture& p);

}  // namespace toolkit
