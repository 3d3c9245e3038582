/*
 * Checks a block of bytes against the glyph table layout, then answers lookups by decoding that
 * block in place. The constructor hands the bytes to Read, and a single failed check leaves the
 * table empty. Find turns a code point into an index and Glyph turns that index into metrics and
 * an ink pointer; neither tests offsets again, so both rely on Read having succeeded.
 */
#include "toolkit/text/font_table.h"

#include <algorithm>

namespace toolkit {
namespace {

namespace format = glyph_table_format;

std::uint32_t Read16(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
std::uint32_t Read32(const std::uint8_t* p) { return Read16(p) | Read16(p + 2) << 16; }

}  // namespace

GlyphTable::GlyphTable(std::span<const std::uint8_t> bytes) {
  if (Read(bytes)) {
    valid_ = true;
  } else {
    *this = GlyphTable();  // leaves no half-read field behind
  }
}

bool GlyphTable::Read(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < format::kHeaderSize) return false;
  const std::uint8_t* p = bytes.data();
  if (!std::equal(format::kMagic.begin(), format::kMagic.end(), p)) return false;
  em_ = p[4];
  ascent_ = p[5];
  underline_offset_ = p[6];
  underline_thickness_ = p[7];
  const std::uint64_t count = Read32(p + 8);
  const std::uint64_t ink_size = Read32(p + 12);
  const std::uint64_t notice_size = Read16(p + 16);
  // GlyphScale divides by the em, so zero must not get through.
  if (em_ < 2 || ascent_ < 1 || ascent_ >= em_ || underline_thickness_ < 1) return false;
  // A glyph index must fit the run buffers of the engine; far above any real table.
  if (count >= 0xFFFF) return false;

  const std::uint64_t code_at = format::kHeaderSize + notice_size;
  const std::uint64_t records_at = code_at + 4 * count;
  const std::uint64_t ink_at = records_at + format::kRecordSize * (count + 1);
  // The sums are 64-bit, so large counts cannot wrap into a match. Code points and records may be
  // read only after this test; surplus bytes fail it too.
  if (ink_at + ink_size != bytes.size()) return false;
  notice_ = std::string_view(reinterpret_cast<const char*>(p + format::kHeaderSize), std::size_t(notice_size));
  count_ = std::size_t(count);
  code_ = p + code_at;
  records_ = p + records_at;
  ink_ = p + ink_at;

  for (std::size_t i = 1; i < count_; ++i) {
    if (Read32(code_ + 4 * i) <= Read32(code_ + 4 * (i - 1))) return false;
  }
  if (count_ > 0) {
    run_first_ = CodePoint(0);
    run_size_ = 1;
    while (run_size_ < count_ && CodePoint(run_size_) == run_first_ + run_size_) ++run_size_;
  }
  // The bound is inclusive because record count_ serves missing characters. A 12-column, 12-row
  // glyph needs 2 * 12 = 24 ink bytes from its offset.
  for (std::size_t i = 0; i <= count_; ++i) {
    const std::uint8_t* r = records_ + format::kRecordSize * i;
    const std::uint64_t offset = Read32(r);
    const int width = r[6], rows = r[7];
    if (width > format::kMaxWidth) return false;
    if (offset + std::uint64_t(rows) * std::uint64_t((width + 7) / 8) > ink_size) return false;
  }
  return true;
}

char32_t GlyphTable::CodePoint(std::size_t index) const { return char32_t(Read32(code_ + 4 * index)); }

// A code point below run_first_ wraps to a huge unsigned difference and so fails the run test.
std::size_t GlyphTable::Find(char32_t cp) const {
  // Printable ASCII (figures, Latin captions) sits at the start in one unbroken run.
  if (cp - run_first_ < run_size_) return std::size_t(cp - run_first_);
  // The rest by halving without branches on the comparisons, which no predictor can guess.
  std::size_t low = run_size_, size = count_ - run_size_;
  if (size == 0) return count_;
  // A present code point stays within [low, low + size). Five entries shrink to 3, 2, then 1,
  // whichever way the comparisons go.
  while (size > 1) {
    const std::size_t half = size / 2;
    low = CodePoint(low + half) <= cp ? low + half : low;
    size -= half;
  }
  return CodePoint(low) == cp ? low : count_;
}

GlyphBits GlyphTable::Glyph(std::size_t index) const {
  GlyphBits g;
  if (!valid_) return g;
  const std::uint8_t* r = records_ + format::kRecordSize * index;
  g.ink = ink_ + Read32(r);
  // Bearings are signed: byte 0xFF means -1, ink starting one column before the pen.
  g.left = static_cast<std::int8_t>(r[4]);
  g.top = static_cast<std::int8_t>(r[5]);
  g.width = r[6];
  g.rows = r[7];
  g.advance = r[8];
  g.stride = (g.width + 7) / 8;
  return g;
}

}  // namespace toolkit
