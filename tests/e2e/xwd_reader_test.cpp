// The window-dump reader every pixel check of the end-to-end tests rests on: it must give the
// same colours whatever byte order and pixel size the X server dumps in.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/support/xwd_image.h"

namespace e2e {
namespace {

// One pixel layout for MakeDump to write. The three masks say where each channel sits in a pixel
// value and are left zero for the indexed layout, where the colours come from the colormap
// instead.
struct DumpFormat {
  const char* name;
  std::uint32_t bits_per_pixel;
  std::uint32_t byte_order;  // 0 least significant byte first, 1 most
  std::uint32_t visual_class;  // 4 true colour, 3 pseudo colour
  std::uint32_t red_mask, green_mask, blue_mask;
};

// Most significant byte first, whatever byte_order says: that field governs the pixel data alone,
// while header and colormap numbers keep this order.
void Put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
}
void Put16(std::string& out, std::uint16_t v) {
  out += char(v >> 8);
  out += char(v & 0xFF);
}

// A 3 × 2 dump of the given format whose pixel values are `values`, row by row; a colormap
// maps pixel i to grey level 40 × i for the indexed format.
std::string MakeDump(const DumpFormat& f, const std::vector<std::uint32_t>& values) {
  // `values` must hold at least six entries, since they are indexed below without a check.
  constexpr std::uint32_t kWidth = 3, kHeight = 2;
  const std::string name = "dump";
  // 25 header words of 4 bytes, then the name and its terminating NUL: 100 + 4 + 1 = 105, which is
  // where the colormap, or without one the pixels, begins.
  const std::uint32_t header_size = 100 + std::uint32_t(name.size()) + 1;
  const std::uint32_t bytes = f.bits_per_pixel / 8;
  // At 24 bits a row is 9 bytes of pixels padded to 12, at 16 bits 6 padded to 8; a reader that
  // ignored the padding would go wrong from the second row on.
  const std::uint32_t bytes_per_line = (kWidth * bytes + 3) / 4 * 4;  // rows padded to 32 bits
  const std::uint32_t ncolours = f.visual_class == 4 ? 0 : 6;
  std::string out;
  const std::uint32_t header[25] = {header_size, 7, 2, 24, kWidth, kHeight, 0, f.byte_order, 32,
                                    f.byte_order, 32, f.bits_per_pixel, bytes_per_line,
                                    f.visual_class, f.red_mask, f.green_mask, f.blue_mask, 8,
                                    ncolours, ncolours, kWidth, kHeight, 0, 0, 0};
  for (std::uint32_t v : header) Put32(out, v);
  out += name;
  out += '\0';
  for (std::uint32_t i = 0; i < ncolours; ++i) {
    Put32(out, i);
    // The 8-bit level is repeated in both halves of the 16-bit channel, so 80 becomes 0x5050 and
    // gives 80 again from its high byte.
    const std::uint16_t level = std::uint16_t((40 * i) << 8 | (40 * i));
    Put16(out, level);
    Put16(out, level);
    Put16(out, level);
    out += char(7);
    out += char(0);
  }
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    std::string row;
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const std::uint32_t v = values[y * kWidth + x];
      for (std::uint32_t k = 0; k < bytes; ++k) {
        // For the 24-bit value 0x555762, least significant first writes 62 57 55 and most
        // significant first 55 57 62.
        const std::uint32_t shift = f.byte_order == 1 ? 8 * (bytes - 1 - k) : 8 * k;
        row += char((v >> shift) & 0xFF);
      }
    }
    row.resize(bytes_per_line, '\0');
    out += row;
  }
  return out;
}

TEST(XwdReader, GivesTheSameColoursForEveryByteOrderAndPixelSize) {
  const DumpFormat formats[] = {
      {"32 bits, least significant byte first", 32, 0, 4, 0xFF0000, 0x00FF00, 0x0000FF},
      {"32 bits, most significant byte first", 32, 1, 4, 0xFF0000, 0x00FF00, 0x0000FF},
      {"24 bits, least significant byte first", 24, 0, 4, 0xFF0000, 0x00FF00, 0x0000FF},
      {"32 bits, blue in the high byte", 32, 0, 4, 0x0000FF, 0x00FF00, 0xFF0000},
  };
  const Rgb expected[6] = {{85, 87, 98}, {244, 244, 244}, {153, 204, 51},
                           {255, 0, 0}, {0, 0, 255}, {0, 0, 0}};
  for (const DumpFormat& f : formats) {
    SCOPED_TRACE(f.name);
    std::vector<std::uint32_t> values;
    for (const Rgb& c : expected) {
      // With blue in the high byte the same colour is packed the other way round, {85, 87, 98} as
      // 0x625755, so one expected table serves every format.
      const bool swapped = f.red_mask == 0x0000FF;
      values.push_back(swapped ? std::uint32_t(c.b) << 16 | std::uint32_t(c.g) << 8 | c.r
                               : std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b);
    }
    std::string error;
    const auto image = ParseXwd(MakeDump(f, values), &error);
    ASSERT_TRUE(image) << error;
    ASSERT_EQ(image->width, 3);
    ASSERT_EQ(image->height, 2);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(image->At(i % 3, i / 3), expected[i]) << "pixel " << i;
  }
}

TEST(XwdReader, ScalesNarrowChannelsAndLooksUpIndexedColours) {
  // 16 bits, 5-6-5: full channels read as 255, half as about half.
  const DumpFormat rgb565{"16 bits", 16, 1, 4, 0xF800, 0x07E0, 0x001F};
  const auto wide = ParseXwd(MakeDump(rgb565, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410}));
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->At(0, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(wide->At(1, 0), (Rgb{0, 255, 0}));
  EXPECT_EQ(wide->At(2, 0), (Rgb{0, 0, 255}));
  EXPECT_EQ(wide->At(0, 1), (Rgb{255, 255, 255}));
  // 0x8410 holds red 16 of 31, green 32 of 63 and blue 16 of 31; scaled to 255 and rounded down,
  // they give 131, 129 and 131.
  EXPECT_EQ(wide->At(2, 1), (Rgb{131, 129, 131}));

  const DumpFormat indexed{"8 bits, colormap", 8, 0, 3, 0, 0, 0};
  const auto grey = ParseXwd(MakeDump(indexed, {0, 1, 2, 3, 4, 5}));
  ASSERT_TRUE(grey);
  for (int i = 0; i < 6; ++i) {
    const auto level = std::uint8_t(40 * i);
    EXPECT_EQ(grey->At(i % 3, i / 3), (Rgb{level, level, level})) << "pixel " << i;
  }
}

TEST(XwdReader, RefusesWhatIsNotACompleteDump) {
  const DumpFormat f{"32 bits", 32, 0, 4, 0xFF0000, 0x00FF00, 0x0000FF};
  const std::string good = MakeDump(f, {1, 2, 3, 4, 5, 6});
  // The unaltered dump must parse, or the refusals below would prove nothing about the single
  // change made in each copy.
  ASSERT_TRUE(ParseXwd(good));
  // The lost byte is the unused top byte of the last pixel, so every colour is still there and
  // only the length tells.
  std::string truncated = good.substr(0, good.size() - 1);
  std::string wrong_version = good;
  // Byte 7 is the low byte of the second header word, the file version, which MakeDump writes as
  // 7.
  wrong_version[7] = 6;
  std::string xy_pixmap = good;
  // Byte 11 is the low byte of the pixmap format: 2 keeps each pixel's bits together, 1 stores the
  // image in separate bit planes.
  xy_pixmap[11] = 1;
  for (const std::string& bad : {std::string("short"), truncated, wrong_version, xy_pixmap}) {
    std::string error;
    EXPECT_FALSE(ParseXwd(bad, &error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace e2e
