// Decoding pictures from BMP bytes: the layouts we accept, the mask rule, and refusal of
// malformed or truncated data with toolkit::Error instead of a crash or an over-read.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "resources/resources.h"
#include "toolkit/picture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using toolkit::PixelFromRGB;

// Appends the low 16 bits of v, low byte first as BMP stores its numbers; higher bits are dropped
// by the casts, so Put32 can hand over its halves in turn.
void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// Overwrites four bytes in place, low byte first, without growing the buffer: at + 4 must not
// exceed b.size(). The tests below use it to spoil one header field of a finished file.
void Poke32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// A BMP with the 40-byte header; `rows` are already in file order and padded.
Bytes MakeBmp(int width, int height, int bits, const Bytes& palette, const Bytes& rows) {
  Bytes b{'B', 'M'};
  // Pixel data starts right after the 14-byte file header, the 40-byte info header and the
  // palette: with the 16-byte palette of PaletteBmp that is 70.
  const std::uint32_t offset = 14 + 40 + std::uint32_t(palette.size());
  Put32(b, offset + std::uint32_t(rows.size()));
  Put32(b, 0);
  Put32(b, offset);
  Put32(b, 40);
  Put32(b, std::uint32_t(width));
  // A negative height goes through as its two's complement, so -2 is stored as 0xFFFFFFFE and
  // marks a file whose first line is the top one.
  Put32(b, std::uint32_t(height));
  Put16(b, 1);
  Put16(b, std::uint32_t(bits));
  Put32(b, 0);  // BI_RGB
  Put32(b, std::uint32_t(rows.size()));
  Put32(b, 3780);
  Put32(b, 3780);
  // Four bytes make one palette entry, so 16 bytes count as 4 colours and an empty palette as 0.
  Put32(b, std::uint32_t(palette.size() / 4));
  Put32(b, 0);
  b.insert(b.end(), palette.begin(), palette.end());
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

// 3 x 2, 8-bit, four palette entries (blue, green, red, reserved).
Bytes PaletteBmp() {
  const Bytes palette{0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 10, 20, 30, 0};
  const Bytes rows{0, 1, 2, 0, /* bottom line, padded to 4 */ 3, 3, 1, 0};
  return MakeBmp(3, 2, 8, palette, rows);
}

// Counts y from the top of the picture, whichever way up the file stored its lines.
toolkit::Pixel At(const toolkit::Picture& p, int x, int y) { return p->Image().At(x, y); }

TEST(PictureDecode, PaletteBitmapBottomUp) {
  const toolkit::Picture p = toolkit::LoadPictureFromMemory(PaletteBmp());
  ASSERT_EQ(p->Width(), 3);
  ASSERT_EQ(p->Height(), 2);
  EXPECT_FALSE(p->HasMask());
  EXPECT_EQ(At(p, 0, 0), PixelFromRGB(30, 20, 10));  // the file's last line is the top
  EXPECT_EQ(At(p, 2, 0), PixelFromRGB(0, 255, 0));
  EXPECT_EQ(At(p, 0, 1), PixelFromRGB(255, 0, 0));
  EXPECT_EQ(At(p, 1, 1), PixelFromRGB(0, 255, 0));
  EXPECT_EQ(At(p, 2, 1), PixelFromRGB(0, 0, 255));
}

TEST(PictureDecode, TrueColourTopDownWithRowPadding) {
  // 2 x 2, 24-bit, a negative height (top line first); each line padded from 6 to 8 bytes.
  const Bytes rows{1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  // Each pixel is stored blue, green, red, so the bytes 1, 2, 3 must come out as red 3, green 2,
  // blue 1. Were the two padding bytes not skipped, the second line would start at 0, 0, 7.
  const toolkit::Picture p = toolkit::LoadPictureFromMemory(MakeBmp(2, -2, 24, {}, rows));
  EXPECT_FALSE(p->HasMask());
  EXPECT_EQ(At(p, 0, 0), PixelFromRGB(3, 2, 1));
  EXPECT_EQ(At(p, 1, 0), PixelFromRGB(6, 5, 4));
  EXPECT_EQ(At(p, 0, 1), PixelFromRGB(9, 8, 7));
  EXPECT_EQ(At(p, 1, 1), PixelFromRGB(12, 11, 10));
}

TEST(PictureDecode, MaskOnlyWhenSomeAlphaIsBelowFull) {
  struct Case {
    std::string name;
    std::vector<std::uint8_t> alpha;  // of four pixels
    std::vector<std::uint8_t> mask;   // expected; empty for none
  };
  // The mask holds one byte per pixel, 0 for alpha up to 127 and 255 from 128 on. It stays empty
  // when all four alphas are equal at either extreme.
  const Case cases[] = {
      {"halfway alpha splits at 128", {0, 127, 128, 255}, {0, 0, 255, 255}},
      {"fully opaque has no mask", {255, 255, 255, 255}, {}},
      // Old 32-bit files leave the fourth byte zero everywhere: that means opaque.
      {"all-zero fourth byte is opaque", {0, 0, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes rows;
    // Blue carries the pixel's index, so the colour check below also notices pixels that were
    // swapped. Four 4-byte pixels fill the line exactly and need no padding.
    for (std::size_t i = 0; i < 4; ++i) {
      rows.insert(rows.end(), {std::uint8_t(i), 50, 100});  // blue, green, red
      rows.push_back(c.alpha[i]);
    }
    const toolkit::Picture p = toolkit::LoadPictureFromMemory(MakeBmp(4, 1, 32, {}, rows));
    EXPECT_EQ(p->Mask(), c.mask);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(At(p, x, 0), PixelFromRGB(100, 50, x)) << "colour kept at " << x;
  }
}

TEST(PictureDecode, OneAndFourBitPalettes) {
  const Bytes palette{0, 0, 0, 0, 255, 255, 255, 0};
  // The leftmost pixel is the highest bit: 0b10100000 lights pixels 0 and 2, and 0b01000000 lights
  // pixel 9, the second bit of the second byte. Ten bits take two bytes, padded to four.
  const toolkit::Picture mono = toolkit::LoadPictureFromMemory(MakeBmp(10, 1, 1, palette, {0b10100000, 0b01000000, 0, 0}));
  const int lit[] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
  for (int x = 0; x < 10; ++x) EXPECT_EQ(At(mono, x, 0), lit[x] ? 0xFFFFFFu : 0u) << x;
  // The high nibble comes first, so 0x10 gives index 1, then 0; the low nibble of the second byte
  // lies beyond the width of 3. Two palette entries are enough although four bits could address
  // sixteen.
  const toolkit::Picture nibbles = toolkit::LoadPictureFromMemory(MakeBmp(3, 1, 4, palette, {0x10, 0x10, 0, 0}));
  EXPECT_EQ(At(nibbles, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(At(nibbles, 1, 0), 0u);
  EXPECT_EQ(At(nibbles, 2, 0), 0xFFFFFFu);
}

TEST(PictureDecode, MalformedBytesAreRefused) {
  struct Case {
    std::string name;
    std::function<void(Bytes&)> spoil;
  };
  // Offsets into the file: 10 is where the pixels start, 14 the header size, 18 the width, 22 the
  // height, 26 the planes, 28 the bits per pixel and 30 the compression. The whole file is 78
  // bytes with pixels from byte 70, so b.size() - 3 is the middle pixel of the top line, and the
  // byte cut off at the end is only row padding.
  const Case cases[] = {
      {"empty", [](Bytes& b) { b.clear(); }},
      {"signature only", [](Bytes& b) { b.resize(2); }},
      {"not a bitmap", [](Bytes& b) { b[0] = 'P'; }},
      {"core header", [](Bytes& b) { Poke32(b, 14, 12); }},
      {"unknown header size", [](Bytes& b) { Poke32(b, 14, 64); }},
      {"zero width", [](Bytes& b) { Poke32(b, 18, 0); }},
      {"negative width", [](Bytes& b) { Poke32(b, 18, std::uint32_t(-3)); }},
      {"huge width", [](Bytes& b) { Poke32(b, 18, 1u << 30); }},
      {"zero height", [](Bytes& b) { Poke32(b, 22, 0); }},
      {"most negative height", [](Bytes& b) { Poke32(b, 22, 0x80000000u); }},
      {"two planes", [](Bytes& b) { b[26] = 2; }},
      {"seven bits", [](Bytes& b) { b[28] = 7; }},
      {"run-length compressed", [](Bytes& b) { Poke32(b, 30, 1); }},
      {"bit fields on a palette", [](Bytes& b) { Poke32(b, 30, 3); }},
      {"embedded PNG", [](Bytes& b) { Poke32(b, 30, 5); }},
      {"pixel data beyond the end", [](Bytes& b) { Poke32(b, 10, 1000); }},
      {"no colour table", [](Bytes& b) { Poke32(b, 10, 54); }},
      {"colour index beyond the table", [](Bytes& b) { b.back() = 0; b[b.size() - 3] = 9; }},
      {"one byte short", [](Bytes& b) { b.pop_back(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = PaletteBmp();
    // The unspoiled file must load first; otherwise the refusal below could come from something
    // other than the one change made by spoil.
    ASSERT_NO_THROW(toolkit::LoadPictureFromMemory(b));
    c.spoil(b);
    EXPECT_THROW(toolkit::LoadPictureFromMemory(b), toolkit::Error);
  }
}

TEST(PictureDecode, TrueColourOffsetMustFollowTheHeader) {
  Bytes b = MakeBmp(1, 1, 24, {}, {1, 2, 3, 0});
  ASSERT_NO_THROW(toolkit::LoadPictureFromMemory(b));
  // The headers end at byte 54, so an offset of 50 would read header bytes as colours. With 24
  // bits there is no colour table whose check could catch this instead.
  Poke32(b, 10, 50);  // inside the header
  EXPECT_THROW(toolkit::LoadPictureFromMemory(b), toolkit::Error);
}

TEST(PictureDecode, EveryTruncationOfTheEmbeddedBitmapsIsRefused) {
  for (int id : {resources::kCloseButton, resources::kFrameCorner, resources::kFrameStrip, resources::kCommandButton,
                 resources::kIcon, resources::kSeparator}) {
    SCOPED_TRACE(id);
    const std::span<const std::uint8_t> full = resources::Find(id);
    // An empty resource would skip the loop below and pass without checking anything.
    ASSERT_FALSE(full.empty());
    // Runs from no bytes at all to one byte short; the complete bitmap is left out because it is
    // not a truncation.
    for (std::size_t n = 0; n < full.size(); ++n) {
      EXPECT_THROW(toolkit::LoadPictureFromMemory(full.first(n)), toolkit::Error) << "first " << n << " bytes";
    }
  }
}

TEST(PictureDecode, ScrambledHeadersNeverCrash) {
  // Deterministic noise over the headers and colour table of a real bitmap: each result is a
  // picture that fits its bytes or an Error, never a crash (the sanitiser builds watch reads).
  const std::span<const std::uint8_t> source = resources::Find(resources::kCloseButton);
  std::uint32_t state = 12345;
  auto next = [&state] {
    // The unsigned product wraps modulo 2^32, which is well defined, and the fixed seed makes a
    // failing round repeatable. The shift drops the lowest bits, which repeat after short cycles
    // in such a generator.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int round = 0; round < 3000; ++round) {
    Bytes b(source.begin(), source.end());
    // Overwrites one to four bytes among the first 60. This comes before the cut below, while the
    // buffer still has its full length, so the index stays in range.
    for (int flips = 1 + int(next() % 4); flips > 0; --flips) b[next() % 60] = std::uint8_t(next());
    // About one round in three is also cut to a random shorter length, possibly zero.
    if (next() % 3 == 0) b.resize(next() % b.size());
    // Only toolkit::Error is an accepted refusal; another exception type escapes the catch and
    // fails the test.
    try {
      const toolkit::Picture p = toolkit::LoadPictureFromMemory(b);
      ASSERT_TRUE(p);
      EXPECT_EQ(p->Image().pixels.size(), std::size_t(p->Width()) * std::size_t(p->Height()));
      // One bit per pixel is the densest layout, so a byte yields at most 8 pixels. A larger
      // picture would mean that dimensions from the header were believed without the bytes to back
      // them.
      EXPECT_LE(p->Image().pixels.size(), b.size() * 8);
    } catch (const toolkit::Error&) {
    }
  }
}

}  // namespace
