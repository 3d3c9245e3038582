/*
 * Averages a block of source pixels for each destination pixel, skipping transparent ones, and
 * returns a new picture with its own mask.
 */
#include "toolkit/picture_scale.h"

#include <algorithm>

namespace toolkit {

PictureData ScalePicture(const PictureData& source, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  Bitmap image(width, height);
  std::vector<std::uint8_t> mask(std::size_t(width) * std::size_t(height), 0);
  if (source.Width() == 0 || source.Height() == 0) return PictureData(std::move(image), std::move(mask));
  const Bitmap& from = source.Image();
  const std::vector<std::uint8_t>& opacity = source.Mask();
  for (int y = 0; y < height; ++y) {
    // Shrinking 80 rows to 16, row 1 averages source rows 5 to 9. Enlarging 2 rows to 4, row 0
    // would end at 1 * 2 / 4 = 0, so max keeps the block one row high.
    const int y0 = y * from.height / height, y1 = std::max(y0 + 1, (y + 1) * from.height / height);
    for (int x = 0; x < width; ++x) {
      const int x0 = x * from.width / width, x1 = std::max(x0 + 1, (x + 1) * from.width / width);
      int r = 0, g = 0, b = 0, opaque = 0, total = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
          ++total;
          if (!opacity.empty() && opacity[std::size_t(sy) * std::size_t(from.width) + std::size_t(sx)] == 0) continue;
          const Pixel px = from.At(sx, sy);
          r += PixelRed(px), g += PixelGreen(px), b += PixelBlue(px), ++opaque;
        }
      // With 12 of 25 pixels opaque, 24 < 25 leaves the mask at its initial 0; 13 make the result
      // opaque.
      if (opaque == 0 || opaque * 2 < total) continue;
      image.At(x, y) = PixelFromRGB(r / opaque, g / opaque, b / opaque);
      mask[std::size_t(y) * std::size_t(width) + std::size_t(x)] = 255;
    }
  }
  return PictureData(std::move(image), std::move(mask));
}

}  // namespace toolkit
