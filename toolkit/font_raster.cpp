#include "toolkit/font_raster.h"

#include FT_BITMAP_H

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace toolkit {
namespace {

int RoundedPixels(FT_Pos value_26_6) { return int((value_26_6 + 32) >> 6); }

int ExactStrike(FT_Face face, int pixels) {
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    const FT_Bitmap_Size& s = face->available_sizes[i];
    if (RoundedPixels(s.y_ppem) == pixels && RoundedPixels(s.x_ppem) == pixels) return i;
  }
  return -1;
}

int NearestStrike(FT_Face face, int pixels) {
  int best = -1, best_distance = 0;
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    const int distance = std::abs(RoundedPixels(face->available_sizes[i].y_ppem) - pixels);
    if (best < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

// The underline the face describes, scaled. It may start at most on the first row below
// the cell and cover no more than one row past it: the strike's glyphs fill the whole cell,
// so the face's own position (1.2 pixels under the baseline at 12 pixels) lies just below
// it, and a line further down would reach into the next line of text. Faces that describe
// none get one row just below the baseline.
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

std::optional<LineMetrics> ApplyPixelSize(FT_Face face, int pixels) {
  int strike = ExactStrike(face, pixels);
  if (strike < 0 && !FT_IS_SCALABLE(face)) strike = NearestStrike(face, pixels);

  LineMetrics m;
  if (strike >= 0) {
    if (FT_Select_Size(face, strike) != 0) return std::nullopt;
    // A strike is drawn on a cell one em tall, the classic Song screen cell (12 rows at
    // 12 pixels), with the baseline where the strike puts it; the strike's own line
    // metrics claim a taller line than its bitmaps use.
    const int em = std::max(2, RoundedPixels(face->available_sizes[strike].y_ppem));
    m.height = em;
    m.ascent = std::clamp(RoundedPixels(face->size->metrics.ascender), 1, em - 1);
    m.bitmap_strike = true;
  } else {
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) != 0) return std::nullopt;
    const double scale = face->units_per_EM > 0 ? double(pixels) / face->units_per_EM : 0.0;
    m.ascent = std::max(1, int(std::lround(face->ascender * scale)));
    m.height = m.ascent + std::max(1, int(std::lround(-face->descender * scale)));
  }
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

void Embolden(GlyphImage& glyph) {
  glyph.advance += 1;
  if (glyph.width == 0 || glyph.rows == 0) return;
  const int width = glyph.width + 1;
  std::vector<std::uint8_t> ink(std::size_t(width) * std::size_t(glyph.rows), 0);
  for (int r = 0; r < glyph.rows; ++r) {
    for (int c = 0; c < width; ++c) {
      const bool here = c < glyph.width && glyph.Inked(c, r);
      const bool left = c > 0 && glyph.Inked(c - 1, r);
      ink[std::size_t(r) * std::size_t(width) + std::size_t(c)] = (here || left) ? 1 : 0;
    }
  }
  glyph.width = width;
  glyph.ink = std::move(ink);
}

}  // namespace toolkit
