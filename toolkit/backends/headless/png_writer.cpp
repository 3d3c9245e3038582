// PNG export of framebuffers, for snapshots and for looking at a failed pixel test.
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "toolkit/backends/headless/headless_backend.h"

namespace toolkit {

bool WritePng(const Bitmap& image, const std::string& path, const Region* shape, int shape_scale) {
  if (shape_scale < 1) return false;
  if (image.width <= 0 || image.height <= 0) return false;
  std::vector<unsigned char> rgba(std::size_t(image.width) * std::size_t(image.height) * 4);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const Pixel p = image.At(x, y);
      unsigned char* out = &rgba[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4];
      out[0] = static_cast<unsigned char>(PixelRed(p));
      out[1] = static_cast<unsigned char>(PixelGreen(p));
      out[2] = static_cast<unsigned char>(PixelBlue(p));
      // Outside the shape is no part of the window: what lies behind shows there.
      out[3] = shape == nullptr || shape->Contains(x / shape_scale, y / shape_scale) ? 255 : 0;
    }
  }
  return stbi_write_png(path.c_str(), image.width, image.height, 4, rgba.data(), image.width * 4) != 0;
}

}  // namespace toolkit
