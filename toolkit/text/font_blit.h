#pragma once
// Putting one table glyph's ink into a bitmap. Each routine clips once per glyph to `area`
// (which the caller has already limited to the bitmap and the text's cell) and then writes
// only ink pixels, so the row loops test no bounds.
#include "toolkit/bitmap.h"
#include "toolkit/text/font_table.h"
#include "toolkit/geometry.h"

namespace toolkit {

// The glyph at the table's own size with its first ink pixel at (left, top). `bold` is the
// synthetic bold of the classic face: each ink pixel doubled one column to the right.
void BlitGlyph(Bitmap& target, const PixelRect& area, const GlyphBits& glyph, long long left, long long top, bool bold,
               Pixel colour);

// Scaling from the table's `em` to `pixels` per em: the pixel at offset d from the pen (or
// the cell's top) shows the table pixel under its centre. Whole-number scales give every
// table pixel the same square block.
struct GlyphScale {
  int em = 12;
  int pixels = 12;

  // The table pixel under scaled pixel `d` (floor((d + 1/2) * em / pixels)).
  long long Sample(long long d) const;
  // The first scaled pixel whose sample is at or after table pixel `a`.
  long long FirstCovering(long long a) const;
  // A table length (an advance) scaled and rounded half up.
  int Length(int table_pixels) const;
};

// The glyph at a scaled size, for a pen at `pen` and a cell whose top row is `cell_top`;
// `ascent` is the table's baseline. Bold adds one scaled column, as at the table's size.
void BlitScaledGlyph(Bitmap& target, const PixelRect& area, const GlyphBits& glyph, const GlyphScale& scale, int ascent,
                     long long pen, long long cell_top, bool bold, Pixel colour);

}  // namespace toolkit
