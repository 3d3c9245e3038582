/*
 * Enlarges pixels and masks by whole-number factors for dense screens, and maps screen areas back
 * to window pixels. The image overload wraps its bitmap as window pixels and goes through the area
 * version, while masks have a loop of their own.
 */
#include "toolkit/backends/scaled_pixels.h"

#include <algorithm>
#include <cstring>

namespace toolkit {

PixelRect CoveringArea(const PixelRect& r, int n) {
  if (r.Empty()) return {};
  const int left = FloorDiv(r.x, n), top = FloorDiv(r.y, n);
  // The far edges round up and the near ones down: with n 2, screen columns 3 and 4 give left 1
  // and right 3, so columns 1 and 2 of ours.
  const int right = FloorDiv(r.Right() + n - 1, n), bottom = FloorDiv(r.Bottom() + n - 1, n);
  return {left, top, right - left, bottom - top};
}

void BlowUp(const WindowPixels& from, const PixelRect& area, int n, Pixel* to, std::size_t to_stride) {
  if (area.Empty() || n < 1) return;
  const std::size_t wide = std::size_t(area.w) * std::size_t(n);
  for (int y = area.y; y < area.Bottom(); ++y) {
    const Pixel* src = from.Row(y) + area.x;
    Pixel* first = to + std::size_t(y) * std::size_t(n) * to_stride + std::size_t(area.x) * std::size_t(n);
    // One row widened, then copied to the block's other rows.
    Pixel* out = first;
    for (int x = 0; x < area.w; ++x, out += n) std::fill_n(out, n, src[x]);
    for (int k = 1; k < n; ++k) std::memcpy(first + std::size_t(k) * to_stride, first, wide * sizeof(Pixel));
  }
}

Bitmap BlowUp(const Bitmap& image, int n) {
  Bitmap out(image.width * n, image.height * n);
  // WindowPixels holds a mutable pointer, hence the cast; BlowUp only reads through it.
  const WindowPixels from{const_cast<Pixel*>(image.pixels.data()), image.width, image.height,
                          std::size_t(image.width)};
  BlowUp(from, image.Bounds(), n, out.pixels.data(), std::size_t(out.width));
  return out;
}

std::vector<std::uint8_t> BlowUp(const std::vector<std::uint8_t>& mask, int width, int n) {
  if (width <= 0 || n < 1) return {};
  // Whole rows only: 7 bytes at width 3 make 2 rows, and the last byte is ignored.
  const std::size_t height = mask.size() / std::size_t(width);
  const std::size_t wide = std::size_t(width) * std::size_t(n);
  std::vector<std::uint8_t> out(wide * height * std::size_t(n));
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < std::size_t(width); ++x)
      for (int dy = 0; dy < n; ++dy)
        std::fill_n(out.begin() + std::ptrdiff_t((y * std::size_t(n) + std::size_t(dy)) * wide + x * std::size_t(n)), n,
                    mask[y * std::size_t(width) + x]);
  return out;
}

}  // namespace toolkit
