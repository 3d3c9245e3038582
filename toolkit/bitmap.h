#pragma once
// A plain pixel buffer: the framebuffer of every surface and the content of every picture.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
  //
  // Filling is most of the instructions of a status tick (areas cleared before they are
  // repainted, the meters' runs). A plain loop stores one pixel an instruction; the C library's
  // copy moves a vector register's worth: the first row is filled by doubling copies of its
  // start, the other rows are copies of the first. Narrow runs stay a loop.
  void Fill(const PixelRect& area, Pixel p) {
    const PixelRect r = area.Intersect(Bounds());
    if (r.Empty()) return;
    const std::size_t n = std::size_t(r.w);
    if (n < 16) {
      for (int y = r.y; y < r.Bottom(); ++y) std::fill_n(&At(r.x, y), n, p);
      return;
    }
    Pixel* const first = &At(r.x, r.y);
    first[0] = p;
    for (std::size_t done = 1; done < n; done *= 2)
      std::memcpy(first + done, first, std::min(done, n - done) * sizeof(Pixel));
    for (int y = r.y + 1; y < r.Bottom(); ++y) std::memcpy(&At(r.x, y), first, n * sizeof(Pixel));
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
