#pragma once
// The pixels of an X window dump (the format xwd writes): a header of big-endian 32-bit
// fields, the window name, the colormap entries, then the image rows. The rows are in the
// server's byte order and pixel size, which the header states; both are honoured, so the
// tests read the same colours from any server.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "RGB(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
  }
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // row by row

  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  Rgb At(int x, int y) const { return Contains(x, y) ? pixels[std::size_t(y) * width + x] : Rgb{}; }
};

namespace xwd_detail {

constexpr int kHeaderFields = 25;
constexpr std::uint32_t kFileVersion = 7;
constexpr std::uint32_t kZPixmap = 2;
constexpr std::uint32_t kMsbFirst = 1;
constexpr std::uint32_t kTrueColor = 4;
constexpr std::uint32_t kDirectColor = 5;
constexpr std::size_t kColourEntry = 12;  // pixel (32), red, green, blue (16 each), flags, pad

inline std::uint32_t Big32(std::string_view d, std::size_t at) {
  return std::uint32_t(std::uint8_t(d[at])) << 24 | std::uint32_t(std::uint8_t(d[at + 1])) << 16 |
         std::uint32_t(std::uint8_t(d[at + 2])) << 8 | std::uint32_t(std::uint8_t(d[at + 3]));
}
inline std::uint16_t Big16(std::string_view d, std::size_t at) {
  return std::uint16_t(std::uint8_t(d[at]) << 8 | std::uint8_t(d[at + 1]));
}

// One colour channel of a true-colour pixel, scaled to 8 bits whatever the mask's width.
inline std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1u) == 0) ++shift;
  const std::uint32_t bits = mask >> shift;
  const std::uint32_t value = (pixel & mask) >> shift;
  return std::uint8_t(value * 255u / bits);
}

}  // namespace xwd_detail

// Nothing when the data is not a dump this reader understands; `error` says why.
inline std::optional<Image> ParseXwd(std::string_view d, std::string* error = nullptr) {
  using namespace xwd_detail;
  auto fail = [&](const std::string& why) -> std::optional<Image> {
    if (error != nullptr) *error = why;
    return std::nullopt;
  };
  if (d.size() < std::size_t(kHeaderFields) * 4) return fail("shorter than the header");
  std::uint32_t h[kHeaderFields];
  for (int i = 0; i < kHeaderFields; ++i) h[i] = Big32(d, std::size_t(i) * 4);
  const std::uint32_t header_size = h[0], version = h[1], format = h[2];
  const std::uint32_t width = h[4], height = h[5], byte_order = h[7];
  const std::uint32_t bits_per_pixel = h[11], bytes_per_line = h[12], visual_class = h[13];
  const std::uint32_t red_mask = h[14], green_mask = h[15], blue_mask = h[16];
  const std::uint32_t ncolours = h[19];
  if (version != kFileVersion) return fail("file version " + std::to_string(version));
  if (format != kZPixmap) return fail("pixmap format " + std::to_string(format));
  if (bits_per_pixel != 8 && bits_per_pixel != 16 && bits_per_pixel != 24 && bits_per_pixel != 32) {
    return fail(std::to_string(bits_per_pixel) + " bits per pixel");
  }
  if (width == 0 || height == 0 || width > 1u << 15 || height > 1u << 15) return fail("bad size");
  if (std::uint64_t(bytes_per_line) * 8 < std::uint64_t(width) * bits_per_pixel) {
    return fail("rows shorter than the width");
  }
  const std::uint64_t colours_at = header_size;
  const std::uint64_t pixels_at = colours_at + std::uint64_t(ncolours) * kColourEntry;
  if (pixels_at + std::uint64_t(bytes_per_line) * height > d.size()) return fail("truncated");

  // Indexed visuals look their colours up in the dumped colormap.
  const bool true_colour = visual_class == kTrueColor || visual_class == kDirectColor;
  std::vector<std::pair<std::uint32_t, Rgb>> colormap;
  if (!true_colour) {
    for (std::uint32_t i = 0; i < ncolours; ++i) {
      const std::size_t at = std::size_t(colours_at + std::uint64_t(i) * kColourEntry);
      colormap.push_back({Big32(d, at), Rgb{std::uint8_t(Big16(d, at + 4) >> 8),
                                            std::uint8_t(Big16(d, at + 6) >> 8),
                                            std::uint8_t(Big16(d, at + 8) >> 8)}});
    }
  }

  Image image;
  image.width = int(width);
  image.height = int(height);
  image.pixels.resize(std::size_t(width) * height);
  const std::size_t bytes = bits_per_pixel / 8;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::size_t row = std::size_t(pixels_at + std::uint64_t(y) * bytes_per_line);
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t at = row + x * bytes;
      std::uint32_t v = 0;
      for (std::size_t k = 0; k < bytes; ++k) {
        const std::uint32_t byte = std::uint8_t(d[at + k]);
        v |= byte_order == kMsbFirst ? byte << (8 * (bytes - 1 - k)) : byte << (8 * k);
      }
      Rgb& out = image.pixels[std::size_t(y) * width + x];
      if (true_colour) {
        out = {Channel(v, red_mask), Channel(v, green_mask), Channel(v, blue_mask)};
      } else {
        for (const auto& [pixel, colour] : colormap) {
          if (pixel == v) {
            out = colour;
            break;
          }
        }
      }
    }
  }
  return image;
}

}  // namespace e2e
