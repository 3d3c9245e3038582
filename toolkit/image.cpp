#include "toolkit/image.h"

#include <algorithm>

#include "toolkit/form.h"

namespace toolkit {
namespace {

// One destination pixel from the source block it covers: the average of its opaque pixels,
// transparent when fewer than half of them are opaque. Reductions (the 80-pixel icon shown at
// 16) keep the picture's shapes instead of picking one pixel in 25.
bool Sample(const PictureData& p, int x0, int y0, int x1, int y1, Pixel& out) {
  int r = 0, g = 0, b = 0, opaque = 0, total = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      ++total;
      if (p.HasMask() && p.mask[std::size_t(y) * std::size_t(p.image.width) + std::size_t(x)] == 0) continue;
      const Pixel px = p.image.At(x, y);
      r += PixelRed(px), g += PixelGreen(px), b += PixelBlue(px), ++opaque;
    }
  if (total == 0 || opaque * 2 < total) return false;
  out = PixelFromRGB(r / opaque, g / opaque, b / opaque);
  return true;
}

}  // namespace

void Image::SetPicture(toolkit::Picture p) {
  picture_ = std::move(p);
  if (Visible()) Parent().Invalidate(PixelBounds());
}

void Image::SetStretch(bool s) {
  stretch_ = s;
  if (Visible()) Parent().Invalidate(PixelBounds());
}

void Image::HandleMouseMove(int button, int shift, double x, double y) { MouseMove(button, shift, x, y); }

void Image::DrawWindowless(Bitmap& target, const PixelRect& clip) {
  if (!picture_) return;
  const PictureData& p = *picture_;
  const PixelRect box = PixelBounds();
  const PixelRect area = box.Intersect(clip).Intersect(target.Bounds());
  if (p.image.width == 0 || p.image.height == 0) return;
  for (int y = area.y; y < area.Bottom(); ++y)
    for (int x = area.x; x < area.Right(); ++x) {
      const int dx = x - box.x, dy = y - box.y;
      Pixel px;
      if (stretch_) {
        const int x0 = dx * p.image.width / box.w, x1 = std::max(x0 + 1, (dx + 1) * p.image.width / box.w);
        const int y0 = dy * p.image.height / box.h, y1 = std::max(y0 + 1, (dy + 1) * p.image.height / box.h);
        if (!Sample(p, x0, y0, x1, y1, px)) continue;
      } else {
        if (dx >= p.image.width || dy >= p.image.height) continue;
        if (!Sample(p, dx, dy, dx + 1, dy + 1, px)) continue;
      }
      target.At(x, y) = px;
    }
}

}  // namespace toolkit
