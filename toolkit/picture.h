#pragma once
// Pictures: decoded bitmaps that controls draw from. A picture is shared by reference; it is
// freed when the last reference goes. Nothing is cached: every load decodes afresh.
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "toolkit/bitmap.h"
#include "toolkit/error.h"

namespace toolkit {

// A picture's pixels, and per-pixel opacity (0 transparent, 255 opaque; empty when the picture
// is fully opaque). A picture loaded from a resource knows its size at once and decodes its
// pixels the first time they are asked for: a paint that loads a picture afresh but draws
// nothing of it inside the area being repainted never pays for the decoding.
class PictureData {
 public:
  PictureData() = default;
  explicit PictureData(Bitmap image, std::vector<std::uint8_t> mask = {})
      : width_(image.width), height_(image.height), image_(std::move(image)), mask_(std::move(mask)) {}
  // Pixels to come from `bmp` (whose headers and extent have been checked, and which outlives
  // the picture) when first used.
  static std::shared_ptr<const PictureData> Deferred(std::span<const std::uint8_t> bmp, int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // The pixels (decoding them on first use; throws Error if the data turns out malformed).
  const Bitmap& Image() const;
  // The pixels of a picture its owner may still change.
  Bitmap& Image() { return const_cast<Bitmap&>(std::as_const(*this).Image()); }
  const std::vector<std::uint8_t>& Mask() const;
  bool HasMask() const { return !Mask().empty(); }
  bool Decoded() const { return encoded_.empty(); }

 private:
  void Decode() const;

  int width_ = 0, height_ = 0;
  mutable std::span<const std::uint8_t> encoded_;  // empty once decoded (or never encoded)
  mutable Bitmap image_;
  mutable std::vector<std::uint8_t> mask_;
};

using Picture = std::shared_ptr<const PictureData>;

// Decodes a BMP (8-bit palette, 24- or 32-bit) from memory. Throws Error on malformed data.
Picture LoadPictureFromMemory(std::span<const std::uint8_t> bytes);
// The same picture over bytes that outlive it (a resource of the program): its headers are
// checked now (throwing Error), its pixels decoded the first time they are asked for.
Picture LoadPictureDeferred(std::span<const std::uint8_t> bytes);

// Size of a picture in twips (pixels x 15).
double PictureWidthTwips(const Picture& p);
double PictureHeightTwips(const Picture& p);

}  // namespace toolkit
