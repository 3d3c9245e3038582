// The embedded skin bitmaps and icon, decoded through LoadResPicture as the controls load
// them: sizes, the pixels the drawing code and the look depend on, and loading behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "resources/res_picture.h"
#include "resources/resources.h"
#include "toolkit/picture.h"

namespace {

using toolkit::Picture;

// Holds a colour as plain ints, so differences may go negative and a sum may pass 255. Tests read
// one with At, compare it exactly with == or loosely with Near, and rank brightness by Sum. The
// stream operator lets a failed check print the colour.
struct Rgb {
  int r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
  }
  int Sum() const { return r + g + b; }
};

// Takes the colour from the image alone and never looks at the mask, so on a masked picture such
// as the icon it says nothing about whether the pixel shows.
Rgb At(const Picture& p, int x, int y) {
  const toolkit::Pixel px = p->Image().At(x, y);
  return {toolkit::PixelRed(px), toolkit::PixelGreen(px), toolkit::PixelBlue(px)};
}

// The tolerance is inclusive and applies to each channel alone: at 2 levels (220,222,224) is near
// (222,220,226), but one channel that is 3 off is enough to fail.
bool Near(Rgb a, Rgb b, int levels) {
  return std::abs(a.r - b.r) <= levels && std::abs(a.g - b.g) <= levels && std::abs(a.b - b.b) <= levels;
}

constexpr Rgb kWhite{255, 255, 255};
// The command button has no mask, so its four corner pixels must carry this colour themselves for
// the outline to look rounded.
constexpr Rgb kWindowBackground{244, 244, 244};

TEST(SkinBitmaps, SizesInPixelsAndTwips) {
  struct Case {
    int id, width, height;
    bool masked;
  };
  // The skin's bitmaps are known by their numbers 101 to 104.
  const Case cases[] = {
      {101, 42, 45, false}, {102, 5, 5, false},
      {103, 495, 1, false}, {104, 73, 69, false},
      {resources::kIcon, 80, 80, true}, {resources::kSeparator, 276, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Picture p = resources::LoadResPicture(c.id);
    // The checks below dereference the picture, so a failed load has to end the test here.
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Width(), c.width);
    EXPECT_EQ(p->Height(), c.height);
    EXPECT_EQ(p->HasMask(), c.masked);
    // A twip is 1/1440 inch, which makes 15 to a pixel at 96 dpi: the 42-pixel-wide bitmap 101
    // measures 630 twips.
    EXPECT_DOUBLE_EQ(toolkit::PictureWidthTwips(p), c.width * 15.0);
    EXPECT_DOUBLE_EQ(toolkit::PictureHeightTwips(p), c.height * 15.0);
  }
}

// Two loads of one id must give separate objects with equal pixels, so a loader that hands out one
// shared picture fails here.
TEST(SkinBitmaps, EachLoadIsANewPicture) {
  const Picture a = resources::LoadResPicture(resources::kCommandButton);
  const Picture b = resources::LoadResPicture(resources::kCommandButton);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(a->Image().pixels, b->Image().pixels);
}

// The ids include 100 and 105, just outside the run 101 to 104. Find reports an unknown id by an
// empty result, while LoadResPicture throws.
TEST(SkinBitmaps, UnknownIdsAreRefused) {
  for (int id : {0, -1, 100, 105, 108, 2000, 2002}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(resources::Find(id).empty());
    EXPECT_THROW(resources::LoadResPicture(id), toolkit::Error);
  }
}

// ---- 102: frame corner -------------------------------------------------------------------

TEST(FrameCornerBitmap, EveryPixel) {
  constexpr Rgb o{85, 87, 98};
  constexpr Rgb i{220, 222, 224};
  // Indexed [y][x]. The tile is not symmetric about its diagonal: x 4, y 1 is (171,173,178) but x
  // 1, y 4 is (188,190,194), so a tile with x and y swapped fails.
  const Rgb expected[5][5] = {
      {o, o, o, o, o},
      {o, o, o, o, {171, 173, 178}},
      {o, o, {139, 142, 148}, {218, 220, 222}, {222, 224, 226}},
      {o, o, {217, 219, 221}, i, i},
      {o, {188, 190, 194}, i, i, i},
  };
  const Picture p = resources::LoadResPicture(resources::kFrameCorner);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(At(p, x, y), expected[y][x]) << "at " << x << "," << y;
  }
}

// ---- 103: frame strip --------------------------------------------------------------------

TEST(FrameStripBitmap, FollowsItsControlPoints) {
  struct Point {
    int column;
    Rgb colour;
  };
  const Point points[] = {
      {0, {220, 222, 224}},   {21, {215, 217, 219}},  {59, {193, 195, 199}},  {72, {190, 192, 196}},
      {75, {181, 183, 187}},  {94, {180, 182, 186}},  {138, {192, 194, 198}}, {198, {224, 225, 227}},
      {231, {237, 238, 239}}, {250, {241, 241, 242}}, {273, {232, 232, 233}}, {300, {214, 216, 219}},
      {320, {207, 209, 211}}, {338, {188, 190, 194}}, {357, {174, 176, 181}}, {370, {168, 171, 176}},
      {384, {168, 171, 176}}, {395, {172, 174, 179}}, {446, {200, 202, 205}}, {494, {219, 221, 223}},
      {249, {241, 242, 243}},  // the peak
  };
  const Picture p = resources::LoadResPicture(resources::kFrameStrip);
  // The control points allow 2 levels per channel, unlike the band columns checked exactly in the
  // next test.
  for (const Point& pt : points) EXPECT_TRUE(Near(At(p, pt.column, 0), pt.colour, 2)) << "column " << pt.column << " is " << At(p, pt.column, 0);
  for (int x = 78; x <= 94; ++x) EXPECT_TRUE(Near(At(p, x, 0), {180, 182, 186}, 2)) << "first valley, column " << x;
  for (int x = 370; x <= 384; ++x) EXPECT_TRUE(Near(At(p, x, 0), {168, 171, 176}, 2)) << "second valley, column " << x;
  for (int x = 0; x < 495; ++x) {
    const Rgb c = At(p, x, 0);
    EXPECT_TRUE(c.r <= c.g && c.g <= c.b) << "cool grey at column " << x << ": " << c;
    // Compares with the strip's own pixel at 249, not with the listed colour, so the peak may
    // drift within its tolerance but nothing may outshine it. Ties pass.
    EXPECT_LE(c.Sum(), At(p, 249, 0).Sum()) << "the peak is the brightest point, column " << x;
  }
}

// Neither column is a control point, yet both are pinned without tolerance. Column 40 lies halfway
// between points 21 and 59, and its colour is their mean: (215 + 193) / 2 = 204 for red.
TEST(FrameStripBitmap, BorderBandColumnsAreExact) {
  const Picture p = resources::LoadResPicture(resources::kFrameStrip);
  EXPECT_EQ(At(p, 30, 0), (Rgb{210, 212, 214}));  // left band
  EXPECT_EQ(At(p, 40, 0), (Rgb{204, 206, 209}));  // bottom and right bands
}

// ---- 104: command button -----------------------------------------------------------------

struct ButtonRow {
  int row;
  // The outline colour also fills the pixel diagonally inside each corner; the half tone fills the
  // two pixels that touch the corner along the edges.
  Rgb outline, half_tone;
  std::vector<Rgb> side;    // x 2-3, lines 2..21
  std::vector<Rgb> centre;  // x 36, lines 2..21
};

std::vector<Rgb> Lines(std::initializer_list<std::pair<int, Rgb>> runs) {
  std::vector<Rgb> out;
  for (const auto& [count, colour] : runs) out.insert(out.end(), std::size_t(count), colour);
  return out;
}

// Row 0 is grey and rows 1 and 2 are blue. The two blue rows share outline and half tone, so only
// their fills tell them apart.
std::vector<ButtonRow> ButtonRows() {
  return {
      {0, {99, 99, 99}, {159, 159, 159},
       Lines({{1, {244, 244, 244}}, {1, {240, 240, 240}}, {1, {236, 236, 236}}, {3, {212, 212, 213}},
              {2, {204, 204, 204}}, {2, {198, 199, 200}}, {1, {195, 194, 196}}, {4, {183, 183, 184}},
              {2, {189, 190, 191}}, {1, {198, 199, 200}}, {1, {204, 204, 204}}, {1, {198, 199, 200}}}),
       Lines({{3, {251, 251, 251}}, {8, {236, 236, 236}}, {4, {228, 228, 228}}, {4, {236, 236, 236}},
              {1, {251, 251, 251}}})},
      {1, {32, 87, 170}, {109, 155, 197},
       Lines({{3, {220, 240, 248}}, {3, {165, 218, 247}}, {5, {155, 220, 251}}, {4, {131, 209, 249}},
              {2, {137, 212, 250}}, {1, {149, 217, 251}}, {1, {175, 229, 252}}, {1, {181, 233, 252}}}),
       Lines({{3, {237, 247, 251}}, {3, {219, 244, 250}}, {13, {224, 252, 253}}, {1, {219, 251, 251}}})},
      {2, {32, 87, 170}, {109, 155, 197},
       Lines({{3, {213, 228, 239}}, {3, {140, 181, 210}}, {4, {130, 174, 207}}, {1, {118, 166, 201}},
              {5, {94, 148, 190}}, {2, {109, 155, 197}}, {1, {130, 174, 207}}, {1, {162, 198, 222}}}),
       Lines({{3, {237, 247, 251}}, {15, {219, 244, 250}}, {2, {219, 251, 251}}})},
  };
}

TEST(CommandButtonBitmap, RoundedOutlineInEveryRow) {
  const Picture p = resources::LoadResPicture(resources::kCommandButton);
  for (const ButtonRow& r : ButtonRows()) {
    SCOPED_TRACE(r.row);
    const int top = 23 * r.row;
    for (int x : {0, 72}) {
      for (int y : {0, 22}) {
        // Steps one pixel inward from the corner. For corner 72,22 that is 71,21: 72,22 must be
        // background, 71,22 and 72,21 half tone, and 71,21 outline.
        const int ix = x == 0 ? 1 : 71, iy = y == 0 ? 1 : 21;
        EXPECT_EQ(At(p, x, top + y), kWindowBackground) << "corner " << x << "," << y;
        EXPECT_EQ(At(p, ix, top + y), r.half_tone) << "beside corner " << x << "," << y;
        EXPECT_EQ(At(p, x, top + iy), r.half_tone) << "beside corner " << x << "," << y;
        EXPECT_EQ(At(p, ix, top + iy), r.outline) << "rounding pixel " << ix << "," << iy;
      }
    }
    // Starts at 2 and stops at 70 because columns 0 and 72 are corners and columns 1 and 71 hold
    // the half tones.
    for (int x = 2; x <= 70; ++x) {
      EXPECT_EQ(At(p, x, top), r.outline) << "top line, x " << x;
      EXPECT_EQ(At(p, x, top + 22), r.outline) << "bottom line, x " << x;
      EXPECT_EQ(At(p, x, top + 1), (Rgb{251, 251, 251})) << "inner highlight, x " << x;
    }
    for (int y = 2; y <= 20; ++y) {
      EXPECT_EQ(At(p, 0, top + y), r.outline) << "left column, y " << y;
      EXPECT_EQ(At(p, 72, top + y), r.outline) << "right column, y " << y;
    }
  }
}

TEST(CommandButtonBitmap, GlossyFillWithCentralSheen) {
  const Picture p = resources::LoadResPicture(resources::kCommandButton);
  for (const ButtonRow& r : ButtonRows()) {
    SCOPED_TRACE(r.row);
    ASSERT_EQ(r.side.size(), 20u);
    ASSERT_EQ(r.centre.size(), 20u);
    for (int line = 2; line <= 21; ++line) {
      const int y = 23 * r.row + line;
      const Rgb side = r.side[std::size_t(line - 2)];
      EXPECT_EQ(At(p, 2, y), side) << "line " << line;
      EXPECT_EQ(At(p, 3, y), side) << "line " << line;
      EXPECT_EQ(At(p, 36, y), r.centre[std::size_t(line - 2)]) << "line " << line;
      // The sheen at columns 30-42 is lighter than the fill beside it, which is lighter than
      // the sides.
      EXPECT_GE(At(p, 33, y).Sum(), At(p, 26, y).Sum()) << "line " << line;
      // One column stands for each zone: 33 for the sheen, 26 for the fill and 2 for the side.
      // Equal brightness passes, so zones may share a colour on a line.
      EXPECT_GE(At(p, 26, y).Sum(), side.Sum()) << "line " << line;
    }
  }
}

// ---- 101: close button -------------------------------------------------------------------

// The "X" of every row, by line: the columns it covers.
bool InCloseGlyph(int x, int y) {
  switch (y) {
    case 3: case 10: return (x >= 16 && x <= 18) || (x >= 22 && x <= 24);
    case 4: case 9: return (x >= 17 && x <= 19) || (x >= 21 && x <= 23);
    case 5: case 8: return x >= 18 && x <= 22;
    case 6: case 7: return x >= 19 && x <= 21;
    default: return false;
  }
}

struct CloseRow {
  int row;
  // These two shades also bound the brightness by which the glyph test recognises fill pixels, so
  // changing either one changes which pixels count as glyph.
  Rgb glyph_top, glyph_bottom;  // the fill on lines 3 and 10
  Rgb left_edge, right_edge;
};

// Rows 0, 1 and 2 are the normal, hover and pressed looks, 15 lines each in the 45-line bitmap.
const CloseRow kCloseRows[] = {
    {0, kWhite, {227, 227, 227}, {66, 72, 77}, {61, 65, 70}},
    {1, kWhite, {221, 221, 221}, {139, 48, 25}, {124, 47, 27}},
    {2, {227, 227, 227}, {185, 186, 187}, {107, 12, 0}, {91, 8, 0}},
};

TEST(CloseButtonBitmap, GlyphCoversTheDescribedPixels) {
  const Picture p = resources::LoadResPicture(resources::kCloseButton);
  for (const CloseRow& r : kCloseRows) {
    SCOPED_TRACE(r.row);
    const int top = 15 * r.row;
    EXPECT_EQ(At(p, 16, top + 3), r.glyph_top);
    EXPECT_EQ(At(p, 24, top + 10), r.glyph_bottom);
    for (int y = 0; y < 15; ++y) {
      // The edge columns are left out: the white corner pixel at 41,14 would pass as fill in rows
      // 0 and 1, where white is the top shade.
      for (int x = 2; x <= 39; ++x) {
        const Rgb c = At(p, x, top + y);
        // Glyph pixels are the grey fill, between its top and bottom shades; nothing else
        // inside the edges has that colour.
        const bool grey = std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) <= 2;
        // Greyness alone is not enough. In row 0 the background at 5,0 is (198,198,198), a pure
        // grey, but its sum of 594 is below the bottom shade's 681, so it is not fill.
        const bool fill = grey && c.Sum() <= r.glyph_top.Sum() && c.Sum() >= r.glyph_bottom.Sum();
        EXPECT_EQ(fill, InCloseGlyph(x, y)) << "at " << x << "," << y << ": " << c;
      }
    }
    // The fill fades from the top line to the bottom line.
    int previous = r.glyph_top.Sum();
    for (int y = 3; y <= 10; ++y) {
      int x = 16;
      while (!InCloseGlyph(x, y)) ++x;
      EXPECT_LE(At(p, x, top + y).Sum(), previous) << "line " << y;
      previous = At(p, x, top + y).Sum();
    }
  }
}

TEST(CloseButtonBitmap, EdgesAndRoundedCorner) {
  const Picture p = resources::LoadResPicture(resources::kCloseButton);
  for (const CloseRow& r : kCloseRows) {
    SCOPED_TRACE(r.row);
    const int top = 15 * r.row;
    EXPECT_EQ(At(p, 41, top + 14), kWhite);
    for (auto [x, y] : {std::pair{40, 14}, {41, 13}, {41, 12}, {40, 12}, {39, 14}}) {
      const Rgb c = At(p, x, top + y);
      EXPECT_NE(c, kWhite) << "corner tone at " << x << "," << y;
      EXPECT_NE(c, r.right_edge) << "corner tone at " << x << "," << y;
    }
    for (int y = 0; y <= 11; ++y) EXPECT_EQ(At(p, 41, top + y), r.right_edge) << "right edge, line " << y;
    EXPECT_EQ(At(p, 0, top), r.left_edge);  // the other corners are square
    // The inner columns are lighter than the edges beside them.
    for (int y = 0; y <= 11; ++y) {
      EXPECT_GT(At(p, 1, top + y).Sum(), At(p, 0, top + y).Sum()) << "line " << y;
      EXPECT_GT(At(p, 40, top + y).Sum(), At(p, 41, top + y).Sum()) << "line " << y;
    }
    // The bottom edge is darker than the lighter line above it.
    for (int x = 2; x <= 38; ++x) EXPECT_LT(At(p, x, top + 14).Sum(), At(p, x, top + 13).Sum()) << "x " << x;
  }
}

TEST(CloseButtonBitmap, RowColours) {
  struct Pin {
    int row, x, y;
    Rgb colour;
  };
  std::vector<Pin> pins = {
      // Normal: flat dark slate under a highlight gradient.
      {0, 5, 0, {198, 198, 198}}, {0, 5, 1, {178, 182, 186}}, {0, 5, 2, {164, 169, 174}},
      {0, 5, 3, {149, 155, 161}}, {0, 5, 4, {136, 141, 148}}, {0, 5, 13, {124, 130, 135}},
      {0, 30, 14, {61, 65, 70}},  {0, 1, 0, {221, 221, 221}}, {0, 40, 0, {221, 221, 221}},
      {0, 15, 3, {107, 113, 132}}, {0, 25, 10, {107, 113, 132}},
      // Hover: glossy red-orange, lightest at the centre column.
      {1, 20, 0, {255, 196, 181}}, {1, 2, 0, {229, 180, 167}}, {1, 39, 0, {229, 180, 167}},
      {1, 2, 6, {214, 134, 114}},  {1, 20, 13, {255, 196, 181}}, {1, 20, 14, {197, 118, 98}},
      {1, 1, 5, {238, 213, 207}},  {1, 40, 5, {238, 213, 207}}, {1, 16, 2, {209, 182, 175}},
      {1, 16, 11, {153, 103, 91}},
      // Pressed: darker, deep red.
      {2, 20, 0, {229, 164, 148}}, {2, 2, 0, {200, 148, 134}}, {2, 2, 6, {181, 98, 78}},
      {2, 20, 12, {231, 89, 52}},  {2, 20, 13, {229, 164, 148}}, {2, 20, 14, {170, 87, 67}},
      {2, 0, 14, {107, 12, 0}},    {2, 1, 0, {215, 196, 192}}, {2, 16, 2, {171, 137, 129}},
      {2, 16, 11, {120, 69, 57}},
  };
  for (int y = 5; y <= 12; ++y) {
    pins.push_back({0, 5, y, {70, 76, 81}});
    pins.push_back({0, 36, y, {70, 76, 81}});
  }
  // The hover row is slightly darker at its right side than at its left, while the pressed row has
  // the same colour at both.
  for (int y = 7; y <= 12; ++y) {
    pins.push_back({1, 2, y, {199, 71, 39}});
    pins.push_back({1, 39, y, {187, 67, 36}});
    pins.push_back({2, 2, y, {162, 30, 0}});
    pins.push_back({2, 39, y, {162, 30, 0}});
  }
  pins.push_back({1, 20, 11, {255, 132, 100}});
  pins.push_back({1, 20, 12, {255, 132, 100}});

  const Picture p = resources::LoadResPicture(resources::kCloseButton);
  for (const Pin& pin : pins) {
    EXPECT_EQ(At(p, pin.x, 15 * pin.row + pin.y), pin.colour) << "row " << pin.row << " at " << pin.x << "," << pin.y;
  }
}

TEST(CloseButtonBitmap, HoverAndPressedAreLightestAtTheCentre) {
  const Picture p = resources::LoadResPicture(resources::kCloseButton);
  for (int row : {1, 2}) {
    for (int y : {0, 1, 12}) {
      const int line = 15 * row + y;
      // Walks from column 20 out to 2, and the next loop from 20 out to 39. Neighbours may be
      // equal, so flat stretches pass.
      for (int x = 20; x > 2; --x) EXPECT_GE(At(p, x, line).Sum(), At(p, x - 1, line).Sum()) << "row " << row << " at " << x << "," << y;
      for (int x = 20; x < 39; ++x) EXPECT_GE(At(p, x, line).Sum(), At(p, x + 1, line).Sum()) << "row " << row << " at " << x << "," << y;
    }
  }
}

// ---- icon --------------------------------------------------------------------------------

TEST(IconBitmap, MaskedModuleAndBroom) {
  const Picture p = resources::LoadResPicture(resources::kIcon);
  ASSERT_TRUE(p->HasMask());
  // The mask is read below as 80 values per line, so its size must be right before anything
  // indexes it.
  ASSERT_EQ(p->Mask().size(), 80u * 80u);
  int transparent = 0;
  for (std::uint8_t m : p->Mask()) {
    // Pixels are either fully clear or fully opaque; a soft, partly transparent edge would fail.
    EXPECT_TRUE(m == 0 || m == 255);
    transparent += m == 0;
  }
  // The bounds leave room for small changes of outline: roughly 34 to 40 percent of the 6400
  // pixels may be transparent.
  EXPECT_GE(transparent, 2150);
  EXPECT_LE(transparent, 2550);

  auto opaque = [&](int x, int y) { return p->Mask()[std::size_t(y) * 80 + std::size_t(x)] == 255; };
  EXPECT_FALSE(opaque(0, 0));
  EXPECT_FALSE(opaque(79, 0));
  // Above the module only the broom: the upper left is empty.
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 30; ++x) EXPECT_FALSE(opaque(x, y)) << x << "," << y;
  }
  // The lower half is the module: opaque from side to side.
  for (int x = 3; x < 77; ++x) EXPECT_TRUE(opaque(x, 50)) << "x " << x;

  // One sample pixel stands for each part of the drawing, checked by loose colour relations
  // instead of exact values. Moving a part in the picture means moving its sample point.
  const Rgb chip = At(p, 65, 48), board = At(p, 70, 62), pad = At(p, 68, 72), handle = At(p, 60, 15),
            bristles = At(p, 22, 38);
  EXPECT_LT(chip.Sum(), 150) << "black chips across the middle: " << chip;
  EXPECT_TRUE(board.g > board.r + 60 && board.g > board.b + 60) << "green board: " << board;
  EXPECT_TRUE(pad.r > 180 && pad.g > 120 && pad.b < 100 && pad.r > pad.g) << "gold pad: " << pad;
  EXPECT_TRUE(handle.b > handle.r && handle.b > handle.g && handle.r > 40) << "blue-grey handle: " << handle;
  EXPECT_TRUE(bristles.r > 200 && bristles.g > 80 && bristles.g < 200 && bristles.b < 100) << "orange broom: " << bristles;
  // At ignores the mask, so the handle and bristle colours prove nothing visible unless those two
  // pixels are opaque as well.
  EXPECT_TRUE(opaque(60, 15) && opaque(22, 38));
}

// ---- separator ---------------------------------------------------------------------------

TEST(SeparatorBitmap, RampThroughItsSamplePoints) {
  struct Sample {
    int x;
    Rgb colour;
  };
  const Sample samples[] = {{0, {116, 5, 14}},     {3, {127, 0, 0}},       {60, {156, 50, 52}},
                            {120, {178, 102, 102}}, {180, {204, 154, 155}}, {240, {229, 203, 204}},
                            {275, {243, 234, 235}}};
  const Picture p = resources::LoadResPicture(resources::kSeparator);
  // The sample points must match exactly; only the pixels between them get a tolerance.
  for (const Sample& s : samples) EXPECT_EQ(At(p, s.x, 0), s.colour) << "pixel " << s.x;
  // Linear in between, to the nearest level.
  for (std::size_t i = 1; i < std::size(samples); ++i) {
    const Sample& a = samples[i - 1];
    const Sample& b = samples[i];
    for (int x = a.x; x <= b.x; ++x) {
      // Runs from 0 at one sample to 1 at the next. The samples must stay in rising x order
      // without repeats, or the division breaks down.
      const double t = double(x - a.x) / (b.x - a.x);
      // Adding 0.5 before the cut to int rounds to nearest, as the values are never negative.
      // Pixel 30 lies 27/57 of the way from 3 to 60: red is 127 + 29 * 0.474 = 140.7, so 141, and
      // green is 23.7, so 24.
      const Rgb want{int(a.colour.r + (b.colour.r - a.colour.r) * t + 0.5), int(a.colour.g + (b.colour.g - a.colour.g) * t + 0.5),
                     int(a.colour.b + (b.colour.b - a.colour.b) * t + 0.5)};
      // One level of slack per channel accepts a ramp that was rounded differently from the sum
      // above.
      EXPECT_TRUE(Near(At(p, x, 0), want, 1)) << "pixel " << x << " is " << At(p, x, 0) << ", not about " << want;
    }
  }
}

}  // namespace
