// orvane-skingen: draws the skin bitmaps and the application icon and writes them into the
// resources folder given on the command line, where they are committed and embedded.
//
//   orvane-skingen <resources folder>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "bmp_writer.h"
#include "drawings.h"
#include "palette.h"

namespace {

using namespace skingen;

// The largest channel difference a palette introduced, to show how close the reduction came.
int PaletteError(const Image& image, const IndexedImage& indexed) {
  int worst = 0;
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      const Rgb a = image.At(x, y);
      // Follows the row-major order in which ReduceToPalette appends its indices; a change there
      // must be made here too.
      const Rgb b = indexed.palette[indexed.indices[std::size_t(y) * std::size_t(image.Width()) + std::size_t(x)]];
      // The 8-bit channels are promoted to int before subtracting, so a negative difference
      // survives until abs. The result is the worst single channel, not a sum: errors of 3, 5 and
      // 2 report 5.
      worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    }
  }
  return worst;
}

void WritePalette(const std::filesystem::path& path, const Image& image) {
  const IndexedImage indexed = ReduceToPalette(image);
  WriteFile(path.string(), EncodeBmp8(indexed));
  std::printf("%s: %d x %d, %zu colours, largest shade error %d\n", path.string().c_str(), image.Width(),
              image.Height(), indexed.palette.size(), PaletteError(image, indexed));
}

void WriteTrueColour(const std::filesystem::path& path, const Image& image) {
  WriteFile(path.string(), EncodeBmp24(image));
  std::printf("%s: %d x %d\n", path.string().c_str(), image.Width(), image.Height());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
    // Wrong usage exits with 2, a failure while drawing or writing with 1, so a calling script can
    // tell them apart.
    return 2;
  }
  // Covers drawing, reduction and writing alike, such as the runtime_error from ReduceToPalette.
  // Files written before the exception stay on disk, so a failed run can leave a mix of new and
  // old images.
  try {
    const std::filesystem::path root = argv[1];
    const std::filesystem::path bitmaps = root / "bitmaps";
    // Creates the root as well when it is missing, which the icon files below rely on, and accepts
    // folders that already exist.
    std::filesystem::create_directories(bitmaps);

    WritePalette(bitmaps / "101_close.bmp", DrawCloseButton());
    WriteTrueColour(bitmaps / "102_corner.bmp", DrawFrameCorner());
    WriteTrueColour(bitmaps / "103_strip.bmp", DrawFrameStrip());
    WritePalette(bitmaps / "104_button.bmp", DrawCommandButton());
    WriteTrueColour(bitmaps / "separator.bmp", DrawSeparator());

    // Drawn once, so both icon files and the transparency count come from the same pixels.
    const Image icon = DrawIcon();
    int clear = 0;
    for (int y = 0; y < icon.Height(); ++y) {
      // The comparison adds 0 or 1. DrawIcon leaves opacity at either 0 or 255, so the threshold
      // of 128 counts exactly the cleared pixels.
      for (int x = 0; x < icon.Width(); ++x) clear += icon.Alpha(x, y) < 128;
    }
    WriteFile((root / "icon.bmp").string(), EncodeBmp32(icon));
    WriteFile((root / "orvane.ico").string(), EncodeIco(icon));
    std::printf("%s, orvane.ico: %d x %d, %d transparent pixels\n", (root / "icon.bmp").string().c_str(),
                icon.Width(), icon.Height(), clear);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvane-skingen: %s\n", e.what());
    return 1;
  }
  return 0;
}
