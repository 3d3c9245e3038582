// PNG export of framebuffers, for snapshots and for looking at a failed pixel test.
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "toolkit/backends/headless/headless_backend.h"

namespace toolkit {

bool WritePng(const Bitmap& image, const std::string& path) {
  if (image.width <= 0 || image.height <= 0) return false;
  std::vector<unsigned char> rgb(std::size_t(image.width) * std::size_t(image.height) * 3);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    rgb[i * 3] = static_cast<unsigned char>(PixelRed(image.pixels[i]));
    rgb[i * 3 + 1] = static_cast<unsigned char>(PixelGreen(image.pixels[i]));
    rgb[i * 3 + 2] = static_cast<unsigned char>(PixelBlue(image.pixels[i]));
  }
  return stbi_write_png(path.c_str(), image.width, image.height, 3, rgb.data(), image.width * 3) != 0;
}

}  // namespace toolkit
