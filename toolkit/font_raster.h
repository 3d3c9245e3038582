#pragma once
// FreeType rasterising for the font engine: sizing a face, and turning one glyph into a
// one-bit ink mask. Text here imitates the classic Song face at screen sizes, which is
// drawn from hand-tuned bitmaps without anti-aliasing, so nothing below produces grey.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <optional>
#include <vector>

namespace toolkit {

// One line cell, in pixels. The baseline lies `ascent` rows below the cell's top; the
// underline covers `underline_thickness` rows starting `underline_offset` rows below it,
// ending at most one row below the cell.
struct LineMetrics {
  int ascent = 0;
  int height = 0;
  int underline_offset = 0;
  int underline_thickness = 1;
  bool bitmap_strike = false;  // the face's own bitmaps at this size, not scaled outlines
};

struct GlyphImage {
  int left = 0;     // first ink column, relative to the pen
  int top = 0;      // rows from the first ink row up to the baseline
  int width = 0;
  int rows = 0;
  int advance = 0;  // whole pixels
  std::vector<std::uint8_t> ink;  // rows * width, 1 where the glyph is drawn

  bool Inked(int column, int row) const { return ink[std::size_t(row) * std::size_t(width) + std::size_t(column)] != 0; }
};

// Sets the face to `pixels` per em and reports the line cell. A bitmap strike of exactly
// that size is used when the face has one; otherwise outlines are scaled (a face of bitmaps
// only takes its nearest strike). Empty when FreeType refuses every size.
std::optional<LineMetrics> ApplyPixelSize(FT_Face face, int pixels);

// The glyph at the face's current size: from its bitmap strike when the strike has it, else
// its outline rendered in mono mode. A glyph that fails to load is replaced by the face's
// .notdef; when even that fails, the image is empty with no advance.
GlyphImage RasteriseGlyph(FT_Face face, FT_UInt glyph_index);

// Synthetic bold for faces without a bold style: every ink pixel is doubled one column to
// the right and the advance grows by one pixel, as the classic bold simulation does.
void Embolden(GlyphImage& glyph);

}  // namespace toolkit
