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
#include "toolkit/picture_scale.h"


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
    const toolkit::PictureData scaled = toolkit::ScalePicture(*icon, size, size);
    std::vector<unsigned char> rgba;
    for (std::size_t i = 0; i < scaled.Image().pixels.size(); ++i) {
      const toolkit::Pixel px = scaled.Image().pixels[i];
      rgba.insert(rgba.end(), {static_cast<unsigned char>(toolkit::PixelRed(px)),
                               static_cast<unsigned char>(toolkit::PixelGreen(px)),
                               static_cast<unsigned char>(toolkit::PixelBlue(px)), scaled.Mask()[i]});
    }
    const std::string path = dir + "/orvane.png";
    if (!stbi_write_png(path.c_str(), size, size, 4, rgba.data(), size * 4)) {
      std::fprintf(stderr, "orvane-icons: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
