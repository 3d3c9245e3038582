#include "toolkit/picture_scale.h"

#include <algorithm>

namespace toolkit {

PictureData ScalePicture(const PictureData& p, int width, int height) {
  PictureData out;
  width = std::max(width, 0);
  height = std::max(height, 0);
  out.image = Bitmap(width, height);
  out.mask.assign(std::size_t(width) * std::size_t(height), 0);
  if (p.image.width == 0 || p.image.height == 0) return out;
  for (int y = 0; y < height; ++y) {
    const int y0 = y * p.image.height / height, y1 = std::max(y0 + 1, (y + 1) * p.image.height / height);
    for (int x = 0; x < width; ++x) {
      const int x0 = x * p.image.width / width, x1 = std::max(x0 + 1, (x + 1) * p.image.width / width);
      int r = 0, g = 0, b = 0, opaque = 0, total = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
          ++total;
          if (p.HasMask() && p.mask[std::size_t(sy) * std::size_t(p.image.width) + std::size_t(sx)] == 0) continue;
          const Pixel px = p.image.At(sx, sy);
          r += PixelRed(px), g += PixelGreen(px), b += PixelBlue(px), ++opaque;
        }
      if (opaque == 0 || opaque * 2 < total) continue;
      out.image.At(x, y) = PixelFromRGB(r / opaque, g / opaque, b / opaque);
      out.mask[std::size_t(y) * std::size_t(width) + std::size_t(x)] = 255;
    }
  }
  return out;
}

}  // namespace toolkit
