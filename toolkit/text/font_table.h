#pragma once
// The compiled-in glyph table the program draws its text from: one-bit bitmaps of one pixel
// size with their metrics, looked up by code point. The bytes are made by tools/glyphs and
// embedded as a resource; this reader checks them once and then only points into them, so
// the glyphs cost no heap and only the pages of the characters drawn are ever touched.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace toolkit {

// The layout of the table, every number little-endian:
//   header   magic "OGT1"; u8 em (pixels per em = line height), u8 ascent (baseline rows
//            below the cell's top), u8 underline offset (rows below the baseline), u8
//            underline thickness; u32 glyph count N; u32 ink size B; u16 notice length L
//   notice   L bytes of UTF-8: where the glyphs come from and under which licence
//   code     N u32 code points, strictly ascending
//   records  N + 1 glyph records of kRecordSize bytes, the last one for every character
//            the table lacks: u32 ink offset, i8 left (first ink column from the pen), i8 top
//            (rows from the first ink row up to the baseline), u8 width, u8 rows, u8
//            advance, u8 zero
//   ink      B bytes: each glyph's rows, ceil(width / 8) bytes a row, the leftmost pixel in
//            the top bit of the first byte
namespace glyph_table_format {
inline constexpr std::array<std::uint8_t, 4> kMagic{'O', 'G', 'T', '1'};
inline constexpr std::size_t kHeaderSize = 18;
inline constexpr std::size_t kRecordSize = 10;
// Rows are read three bytes at a time, and bold adds one column; both fit a 32-bit row.
inline constexpr int kMaxWidth = 24;
}  // namespace glyph_table_format

// One glyph's ink as the table holds it.
struct GlyphBits {
  const std::uint8_t* ink = nullptr;  // `rows` rows of `stride` bytes
  int stride = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int rows = 0;
  int advance = 0;

  // Row `r` (0 <= r < rows) with the glyph's first column in bit 31.
  std::uint32_t Row(int r) const {
    const std::uint8_t* p = ink + std::size_t(r) * std::size_t(stride);
    std::uint32_t bits = 0;
    for (int i = 0; i < stride; ++i) bits |= std::uint32_t(p[i]) << (24 - 8 * i);
    return bits;
  }
};

class GlyphTable {
 public:
  // Reads the table in `bytes`, which must outlive it. Bytes that break the layout in any
  // way (cut short, offsets outside the ink, code points out of order, a glyph too wide)
  // give an empty table, whose every character is an empty glyph without advance, so a
  // damaged table shows as missing text and never as a read out of bounds.
  explicit GlyphTable(std::span<const std::uint8_t> bytes);

  bool Valid() const { return valid_; }
  int Em() const { return em_; }
  int Ascent() const { return ascent_; }
  int UnderlineOffset() const { return underline_offset_; }
  int UnderlineThickness() const { return underline_thickness_; }
  std::string_view Notice() const { return notice_; }

  // Glyphs with a code point; index Size() is the glyph for characters the table lacks.
  std::size_t Size() const { return count_; }
  char32_t CodePoint(std::size_t index) const;
  // The index of `cp`'s glyph, Size() when the table lacks it.
  std::size_t Find(char32_t cp) const;
  // Requires index <= Size().
  GlyphBits Glyph(std::size_t index) const;

 private:
  GlyphTable() = default;
  bool Read(std::span<const std::uint8_t> bytes);

  bool valid_ = false;
  int em_ = 12;
  int ascent_ = 11;
  int underline_offset_ = 0;
  int underline_thickness_ = 1;
  std::string_view notice_;
  std::size_t count_ = 0;
  // The leading entries whose code points follow one another without a gap.
  char32_t run_first_ = 0;
  std::size_t run_size_ = 0;
  const std::uint8_t* code_ = nullptr;
  const std::uint8_t* records_ = nullptr;
  const std::uint8_t* ink_ = nullptr;
};

// The table compiled into the program.
const GlyphTable& BuiltInGlyphs();

}  // namespace toolkit
