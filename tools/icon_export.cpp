// orvane-icons OUT_DIR: writes the application icon as PNGs for the desktop's icon theme, at
// 16, 32, 48 and 80 pixels (OUT_DIR/<size>/orvane.png), reduced from the embedded 80-pixel icon.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "resources/resources.h"
#include "toolkit/picture.h"

namespace {

// Box reduction with transparency: a pixel is opaque when at least half of its source block is.
std::vector<unsigned char> Reduce(const toolkit::PictureData& p, int size) {
  std::vector<unsigned char> rgba(std::size_t(size) * std::size_t(size) * 4, 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int x0 = x * p.image.width / size, x1 = std::max(x0 + 1, (x + 1) * p.image.width / size);
      const int y0 = y * p.image.height / size, y1 = std::max(y0 + 1, (y + 1) * p.image.height / size);
      int r = 0, g = 0, b = 0, n = 0, total = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
          ++total;
          if (p.HasMask() && !p.mask[std::size_t(sy) * std::size_t(p.image.width) + std::size_t(sx)]) continue;
          const toolkit::Pixel px = p.image.At(sx, sy);
          r += toolkit::PixelRed(px), g += toolkit::PixelGreen(px), b += toolkit::PixelBlue(px), ++n;
        }
      if (n == 0 || n * 2 < total) continue;
      unsigned char* out = &rgba[(std::size_t(y) * std::size_t(size) + std::size_t(x)) * 4];
      out[0] = static_cast<unsigned char>(r / n);
      out[1] = static_cast<unsigned char>(g / n);
      out[2] = static_cast<unsigned char>(b / n);
      out[3] = 255;
    }
  return rgba;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvane-icons OUT_DIR\n");
    return 2;
  }
  const toolkit::Picture icon = toolkit::LoadPictureFromMemory(resources::Find(resources::kIcon));
  for (int size : {16, 32, 48, 80}) {
    const std::string dir = std::string(argv[1]) + "/" + std::to_string(size);
    mkdir(argv[1], 0755);
    mkdir(dir.c_str(), 0755);
    const std::vector<unsigned char> rgba = Reduce(*icon, size);
    const std::string path = dir + "/orvane.png";
    if (!stbi_write_png(path.c_str(), size, size, 4, rgba.data(), size * 4)) {
      std::fprintf(stderr, "orvane-icons: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
