#pragma once
// A plain pixel buffer: the framebuffer of every surface and the content of every picture.
#include <algorithm>
#include <cstddef>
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
  // Inline, with the rest of the type: the text engine draws into bitmaps without linking the
  // toolkit that links it.
  void Fill(const PixelRect& area, Pixel p) {
    const PixelRect r = area.Intersect(Bounds());
    if (r.Empty()) return;
    for (int y = r.y; y < r.Bottom(); ++y) {
      Pixel* row = &At(r.x, y);
      std::fill(row, row + r.w, p);
    }
  }
  // Copies `src` (its whole area) with its top-left at (x, y), clipped to this bitmap.
  void Blit(const Bitmap& src, int x, int y) {
    const PixelRect r = src.Bounds().Offset(x, y).Intersect(Bounds());
    if (r.Empty()) return;
    for (int row = r.y; row < r.Bottom(); ++row) {
      const Pixel* from = src.pixels.data() + std::size_t(row - y) * std::size_t(src.width) + std::size_t(r.x - x);
      std::copy(from, from + r.w, &At(r.x, row));
    }
  }
};

}  // namespace toolkit
