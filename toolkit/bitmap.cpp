#include "toolkit/bitmap.h"

#include <algorithm>

namespace toolkit {

void Bitmap::Fill(const PixelRect& area, Pixel p) {
  const PixelRect r = area.Intersect(Bounds());
  if (r.Empty()) return;
  for (int y = r.y; y < r.Bottom(); ++y) {
    Pixel* row = &At(r.x, y);
    std::fill(row, row + r.w, p);
  }
}

void Bitmap::Blit(const Bitmap& src, int x, int y) {
  const PixelRect r = src.Bounds().Offset(x, y).Intersect(Bounds());
  if (r.Empty()) return;
  for (int row = r.y; row < r.Bottom(); ++row) {
    const Pixel* from =
        src.pixels.data() + std::size_t(row - y) * std::size_t(src.width) + std::size_t(r.x - x);
    std::copy(from, from + r.w, &At(r.x, row));
  }
}

}  // namespace toolkit
