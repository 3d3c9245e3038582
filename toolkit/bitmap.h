#pragma once
// A plain pixel buffer: the framebuffer of every surface and the content of every picture.
#include <cstdint>
#include <vector>

#include "toolkit/colour.h"
#include "toolkit/geometry.h"

namespace toolkit {

struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;  // row-major, width * height

  Bitmap() = default;
  Bitmap(int w, int h, Pixel fill = 0) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), fill) {}

  PixelRect Bounds() const { return {0, 0, width, height}; }
  Pixel At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
  Pixel& At(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
  Pixel* Row(int y) { return pixels.data() + std::size_t(y) * std::size_t(width); }
  const Pixel* Row(int y) const { return pixels.data() + std::size_t(y) * std::size_t(width); }
  void Fill(const PixelRect& area, Pixel p);
  // Copies `src` (its whole area) with its top-left at (x, y), clipped to this bitmap.
  void Blit(const Bitmap& src, int x, int y);
};

}  // namespace toolkit
