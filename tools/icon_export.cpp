// orvane-icons OUT_DIR SIZE...: writes the application icon as PNGs for the desktop's icon
// theme, one OUT_DIR/<size>/orvane.png per size, resized from the embedded 80-pixel icon by the
// toolkit's box filter (the same reduction the window's title band uses).
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "resources/resources.h"
#include "toolkit/picture.h"
#include "toolkit/picture_scale.h"

namespace {

// Icon themes list sizes up to 512; anything outside 1..1024 is a mistyped argument.
constexpr int kLargestSize = 1024;

// Accepts plain decimal digits only: the end check refuses "48px", and the range check refuses "0"
// and "1025". The number may already be stored in *size when the answer is false, so use it only
// on success.
bool ParseSize(std::string_view text, int* size) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *size);
  return error == std::errc() && end == text.data() + text.size() && *size >= 1 &&
         *size <= kLargestSize;
}

// Creates one level only, so the parent must exist first. An existing path counts as success,
// which lets the tool run again over its earlier output.
bool MakeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
  std::fprintf(stderr, "orvane-icons: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
  return false;
}

bool WriteIcon(const toolkit::PictureData& icon, int size, const std::string& out_dir) {
  const std::string dir = out_dir + "/" + std::to_string(size);
  if (!MakeDirectory(dir)) return false;
  const toolkit::PictureData scaled = toolkit::ScalePicture(icon, size, size);
  // Colour and opacity are held apart under the same pixel index; the PNG writer wants them
  // interleaved as R, G, B, A.
  std::vector<unsigned char> rgba;
  rgba.reserve(scaled.Image().pixels.size() * 4);
  for (std::size_t i = 0; i < scaled.Image().pixels.size(); ++i) {
    const toolkit::Pixel px = scaled.Image().pixels[i];
    rgba.insert(rgba.end(), {static_cast<unsigned char>(toolkit::PixelRed(px)),
                             static_cast<unsigned char>(toolkit::PixelGreen(px)),
                             static_cast<unsigned char>(toolkit::PixelBlue(px)), scaled.Mask()[i]});
  }
  const std::string path = dir + "/orvane.png";
  // The last argument is the bytes from one row to the next: 192 for a 48-pixel icon.
  if (!stbi_write_png(path.c_str(), size, size, 4, rgba.data(), size * 4)) {
    std::fprintf(stderr, "orvane-icons: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: orvane-icons OUT_DIR SIZE...\n");
    return 2;
  }
  // Every size is parsed before anything is written, so a bad argument ends with status 2 and
  // leaves no files behind. Failures while writing give status 1.
  std::vector<int> sizes;
  for (int i = 2; i < argc; ++i) {
    int size = 0;
    if (!ParseSize(argv[i], &size)) {
      std::fprintf(stderr, "orvane-icons: not an icon size (1 to %d): %s\n", kLargestSize, argv[i]);
      return 2;
    }
    sizes.push_back(size);
  }
  // Must come before the loop, since WriteIcon creates only the size directory inside it.
  if (!MakeDirectory(argv[1])) return 1;
  const toolkit::Picture icon = toolkit::LoadPictureFromMemory(resources::Find(resources::kIcon));
  // The first failure stops the run; icons already written stay in place.
  for (int size : sizes) {
    if (!WriteIcon(*icon, size, argv[1])) return 1;
  }
  return 0;
}
