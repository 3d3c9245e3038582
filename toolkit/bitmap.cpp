#include "toolkit/bitmap.h"

#include <algorithm>
#include <cstring>

namespace toolkit {

void Bitmap::Fill(const PixelRect& area, Pixel p) {
  const PixelRect r = area.Intersect(Bounds());
  if (r.Empty()) return;
  const std::size_t n = std::size_t(r.w);
  // Filling is most of the instructions of a status tick (areas cleared before they are
  // repainted, the meters' runs). A plain loop stores one pixel an instruction; the C library's
  // copy moves a vector register's worth: the first row is filled by doubling copies of its
  // start, the other rows are copies of the first. Narrow runs stay a loop.
  Pixel* const first = &At(r.x, r.y);
  if (n < 16) {
    for (int y = r.y; y < r.Bottom(); ++y) std::fill_n(&At(r.x, y), n, p);
    return;
  }
  first[0] = p;
  for (std::size_t done = 1; done < n; done *= 2)
    std::memcpy(first + done, first, std::min(done, n - done) * sizeof(Pixel));
  for (int y = r.y + 1; y < r.Bottom(); ++y) std::memcpy(&At(r.x, y), first, n * sizeof(Pixel));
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
