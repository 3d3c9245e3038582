#pragma once
// FreeType reading of the face's bitmap strike for the glyph table: selecting the strike of
// one pixel size, and turning one glyph into a one-bit ink mask exactly as the strike stores
// it. The program's text imitates the classic Song face at screen sizes, drawn from
// hand-tuned bitmaps without anti-aliasing, so nothing below produces grey.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <optional>
#include <vector>

namespace glyphgen {

// One line cell, in pixels. The baseline lies `ascent` rows below the cell's top; the
// underline covers `underline_thickness` rows starting `underline_offset` rows below it,
// ending at most one row below the cell.
struct LineMetrics {
  int ascent = 0;
  int height = 0;
  int underline_offset = 0;
  int underline_thickness = 1;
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

// Selects the face's bitmap strike of exactly `pixels` per em and reports its line cell.
// Empty when the face has no such strike or FreeType refuses it.
std::optional<LineMetrics> SelectStrike(FT_Face face, int pixels);

// The glyph at the selected strike: its bitmap when the strike has one, else FreeType's
// outline at the strike's size in mono mode. A glyph that fails to load is replaced by the
// face's .notdef; when even that fails, the image is empty with no advance.
GlyphImage RasteriseGlyph(FT_Face face, FT_UInt glyph_index);

// The ink of `glyph` with its blank outer rows and columns cut away (left and top moved to
// match), so it draws the same pixels from the smallest box.
GlyphImage TrimmedToInk(const GlyphImage& glyph);

}  // namespace glyphgen
