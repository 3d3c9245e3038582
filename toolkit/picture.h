#pragma once
// Pictures: decoded bitmaps that controls draw from. A picture is shared by reference; it is
// freed when the last reference goes. Nothing is cached: every load decodes afresh.
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "toolkit/bitmap.h"

namespace toolkit {

// A run-time error the program can see and, where it chooses to, ignore (like the frame
// button's paint, which skips a step that fails).
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PictureData {
  Bitmap image;
  // Per-pixel opacity (0 transparent, 255 opaque), empty when the picture is fully opaque.
  std::vector<std::uint8_t> mask;
  bool HasMask() const { return !mask.empty(); }
};

using Picture = std::shared_ptr<const PictureData>;

// Decodes a BMP (8-bit palette, 24- or 32-bit) from memory. Throws Error on malformed data.
Picture LoadPictureFromMemory(std::span<const std::uint8_t> bytes);

// A new picture of the bitmap resource `id` (101..104, and the ids of resources/resources.h).
// Throws Error for an unknown id.
Picture LoadResPicture(int id);

// Size of a picture in twips (pixels x 15).
double PictureWidthTwips(const Picture& p);
double PictureHeightTwips(const Picture& p);

}  // namespace toolkit
