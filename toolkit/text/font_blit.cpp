#include "toolkit/text/font_blit.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace toolkit {
namespace {

long long FloorDiv(long long a, long long b) {
  const long long q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

long long CeilDiv(long long a, long long b) { return -FloorDiv(-a, b); }

// Table column `c` (0 = the glyph's first) of a row held with its first column in bit 31.
bool Inked(std::uint32_t row, long long c) { return c >= 0 && c < 32 && ((row >> (31 - c)) & 1) != 0; }

}  // namespace

void BlitGlyph(Bitmap& target, const PixelRect& area, const GlyphBits& glyph, long long left, long long top, bool bold,
               Pixel colour) {
  if (glyph.width == 0 || glyph.rows == 0) return;
  const int width = glyph.width + (bold ? 1 : 0);  // at most 25 columns: one 32-bit row
  const long long x0 = std::max<long long>(area.x, left), x1 = std::min<long long>(area.Right(), left + width);
  const long long y0 = std::max<long long>(area.y, top), y1 = std::min<long long>(area.Bottom(), top + glyph.rows);
  if (x0 >= x1 || y0 >= y1) return;

  const int first = int(x0 - left), end = int(x1 - left);
  const std::uint32_t columns = (~0u >> first) & ~(~0u >> end);
  for (long long y = y0; y < y1; ++y) {
    std::uint32_t bits = glyph.Row(int(y - top));
    if (bold) bits |= bits >> 1;
    bits &= columns;
    // From the rightmost ink pixel leftwards: clearing the lowest set bit keeps the loop's
    // dependency chain to one instruction per pixel.
    Pixel* row = target.Row(int(y)) + x0;
    while (bits != 0) {
      row[31 - std::countr_zero(bits) - first] = colour;
      bits &= bits - 1;
    }
  }
}

long long GlyphScale::Sample(long long d) const { return FloorDiv((2 * d + 1) * em, 2LL * pixels); }

long long GlyphScale::FirstCovering(long long a) const { return CeilDiv(2 * a * pixels - em, 2LL * em); }

int GlyphScale::Length(int table_pixels) const { return int(FloorDiv(2LL * table_pixels * pixels + em, 2LL * em)); }

void BlitScaledGlyph(Bitmap& target, const PixelRect& area, const GlyphBits& glyph, const GlyphScale& scale, int ascent,
                     long long pen, long long cell_top, bool bold, Pixel colour) {
  if (glyph.width == 0 || glyph.rows == 0) return;
  // The glyph's table box, relative to the pen and to the cell's top.
  const long long row0 = ascent - glyph.top;
  const long long left = pen + scale.FirstCovering(glyph.left);
  const long long right = pen + scale.FirstCovering(glyph.left + glyph.width) + (bold ? 1 : 0);
  const long long top = cell_top + scale.FirstCovering(row0);
  const long long bottom = cell_top + scale.FirstCovering(row0 + glyph.rows);
  const long long x0 = std::max<long long>(area.x, left), x1 = std::min<long long>(area.Right(), right);
  const long long y0 = std::max<long long>(area.y, top), y1 = std::min<long long>(area.Bottom(), bottom);
  if (x0 >= x1 || y0 >= y1) return;

  for (long long y = y0; y < y1; ++y) {
    // Inside [top, bottom) every sample falls on one of the glyph's rows.
    const std::uint32_t bits = glyph.Row(int(scale.Sample(y - cell_top) - row0));
    Pixel* row = target.Row(int(y)) + x0;
    for (long long x = x0; x < x1; ++x) {
      const long long c = scale.Sample(x - pen) - glyph.left;
      // The bold column and the one before the glyph sample outside it: Inked says no there.
      if (Inked(bits, c) || (bold && Inked(bits, scale.Sample(x - 1 - pen) - glyph.left))) row[x - x0] = colour;
    }
  }
}

}  // namespace toolkit
