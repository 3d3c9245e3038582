#include "strike.h"

#include FT_BITMAP_H

#include <algorithm>
#include <cmath>

namespace glyphgen {
namespace {

int RoundedPixels(FT_Pos value_26_6) { return int((value_26_6 + 32) >> 6); }

int ExactStrike(FT_Face face, int pixels) {
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    const FT_Bitmap_Size& s = face->available_sizes[i];
    if (RoundedPixels(s.y_ppem) == pixels && RoundedPixels(s.x_ppem) == pixels) return i;
  }
  return -1;
}

// The underline the face's outlines describe, scaled to the strike. It may start at most on
// the first row below the cell and cover no more than one row past it: the strike's glyphs
// fill the whole cell, so the face's own position (1.2 pixels under the baseline at 12
// pixels) lies just below it, and a line further down would reach into the next line of
// text. Faces that describe none get one row just below the baseline.
void PlaceUnderline(FT_Face face, int pixels, LineMetrics& m) {
  const int descent = m.height - m.ascent;
  int offset = 0, thickness = 1;
  if (FT_IS_SCALABLE(face) && face->units_per_EM > 0 && face->underline_thickness > 0) {
    const double scale = double(pixels) / face->units_per_EM;
    thickness = std::max(1, int(std::lround(face->underline_thickness * scale)));
    // FreeType gives the centre of the stroke.
    const double centre = -face->underline_position * scale;
    offset = int(std::lround(centre - thickness / 2.0));
  }
  m.underline_thickness = std::clamp(thickness, 1, descent + 1);
  m.underline_offset = std::clamp(offset, 0, descent + 1 - m.underline_thickness);
}

// Whether the pixel at `column` of a FreeType bitmap row is ink.
bool RowInked(const FT_Bitmap& bitmap, const unsigned char* row, unsigned column) {
  switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO:
      return (row[column / 8] >> (7 - column % 8)) & 1;
    case FT_PIXEL_MODE_GRAY:
      // A face may embed grey strikes; cut them at half coverage to stay one-bit.
      return 2 * unsigned(row[column]) >= std::max(1u, unsigned(bitmap.num_grays) - 1);
    case FT_PIXEL_MODE_BGRA:
      return row[column * 4 + 3] >= 128;
    default:
      return false;
  }
}

void CopyInk(const FT_Bitmap& bitmap, GlyphImage& glyph) {
  glyph.width = int(bitmap.width);
  glyph.rows = int(bitmap.rows);
  glyph.ink.assign(std::size_t(glyph.width) * std::size_t(glyph.rows), 0);
  const int pitch = bitmap.pitch;
  for (int r = 0; r < glyph.rows; ++r) {
    // A negative pitch stores the rows bottom-up.
    const unsigned char* row = pitch >= 0 ? bitmap.buffer + std::ptrdiff_t(r) * pitch
                                          : bitmap.buffer + std::ptrdiff_t(glyph.rows - 1 - r) * -pitch;
    for (int c = 0; c < glyph.width; ++c) {
      glyph.ink[std::size_t(r) * std::size_t(glyph.width) + std::size_t(c)] = RowInked(bitmap, row, unsigned(c)) ? 1 : 0;
    }
  }
}

}  // namespace

std::optional<LineMetrics> SelectStrike(FT_Face face, int pixels) {
  const int strike = ExactStrike(face, pixels);
  if (strike < 0 || FT_Select_Size(face, strike) != 0) return std::nullopt;
  // A strike is drawn on a cell one em tall, the classic Song screen cell (12 rows at 12
  // pixels), with the baseline where the strike puts it; the strike's own line metrics
  // claim a taller line than its bitmaps use.
  LineMetrics m;
  m.height = std::max(2, pixels);
  m.ascent = std::clamp(RoundedPixels(face->size->metrics.ascender), 1, m.height - 1);
  PlaceUnderline(face, pixels, m);
  return m;
}

GlyphImage RasteriseGlyph(FT_Face face, FT_UInt glyph_index) {
  // Hinted for one-bit output; the embedded strike is preferred automatically whenever the
  // selected size has one.
  constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO;
  GlyphImage glyph;
  if (FT_Load_Glyph(face, glyph_index, kLoadFlags) != 0 &&
      (glyph_index == 0 || FT_Load_Glyph(face, 0, kLoadFlags) != 0)) {
    return glyph;
  }
  FT_GlyphSlot slot = face->glyph;
  glyph.advance = std::max(0, RoundedPixels(slot->advance.x));
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) {
    return glyph;  // keeps its advance, draws nothing
  }
  if (slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY2 || slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY4) {
    FT_Bitmap converted;
    FT_Bitmap_Init(&converted);
    if (FT_Bitmap_Convert(slot->library, &slot->bitmap, &converted, 1) == 0) CopyInk(converted, glyph);
    FT_Bitmap_Done(slot->library, &converted);
  } else {
    CopyInk(slot->bitmap, glyph);
  }
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  return glyph;
}

GlyphImage TrimmedToInk(const GlyphImage& glyph) {
  int first_col = glyph.width, last_col = -1, first_row = glyph.rows, last_row = -1;
  for (int r = 0; r < glyph.rows; ++r) {
    for (int c = 0; c < glyph.width; ++c) {
      if (!glyph.Inked(c, r)) continue;
      first_col = std::min(first_col, c);
      last_col = std::max(last_col, c);
      first_row = std::min(first_row, r);
      last_row = std::max(last_row, r);
    }
  }
  GlyphImage trimmed;
  trimmed.advance = glyph.advance;
  if (last_col < 0) return trimmed;  // no ink: only the advance matters
  trimmed.left = glyph.left + first_col;
  trimmed.top = glyph.top - first_row;
  trimmed.width = last_col - first_col + 1;
  trimmed.rows = last_row - first_row + 1;
  trimmed.ink.reserve(std::size_t(trimmed.width) * std::size_t(trimmed.rows));
  for (int r = first_row; r <= last_row; ++r) {
    for (int c = first_col; c <= last_col; ++c) trimmed.ink.push_back(glyph.Inked(c, r) ? 1 : 0);
  }
  return trimmed;
}

}  // namespace glyphgen
