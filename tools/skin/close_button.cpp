// Bitmap of the frame's close button: three 42 x 15 state rows (normal, hover, pressed), each a
// body with dark side and bottom edges, light inner columns, a rounded bottom-right corner and
// a white "X" with a one-pixel outline.
#include <array>
#include <cmath>
#include <vector>

#include "drawings.h"

namespace skingen {
namespace {

constexpr int kWidth = 42;
constexpr int kRowHeight = 15;
constexpr int kBodyLines = 14;  // lines 0..13; line 14 is the bottom edge
constexpr int kCentre = 20;     // the glyph and the body's sheen are centred here
constexpr int kLeftSide = 2;    // first and last body columns inside the inner columns
constexpr int kRightSide = 39;
constexpr Rgb kWhite = RGB(255, 255, 255);

using Lines = std::array<Rgb, kBodyLines>;

// Lines `from`..`to` fading from a to b.
void Fade(Lines& lines, int from, int to, Rgb a, Rgb b) {
  for (int y = from; y <= to; ++y) lines[std::size_t(y)] = Mix(a, b, to == from ? 0.0 : double(y - from) / (to - from));
}
// Lines `from`..`to` in one colour.
void Hold(Lines& lines, int from, int to, Rgb c) { Fade(lines, from, to, c, c); }

struct CloseLook {
  // The body at the centre column and at the two side columns; columns between are a smooth
  // blend, lightest at the centre.
  Lines centre, left, right;
  Lines left_edge, right_edge;      // columns 0 and 41
  Lines left_inner, right_inner;    // columns 1 and 40
  Rgb bottom_centre, bottom_left, bottom_right;  // line 14
  Rgb glyph_top, glyph_bottom;      // fill of glyph lines 3 and 10
  std::vector<ColourStop> outline;  // by line
};

CloseLook NormalLook() {
  CloseLook k;
  const Rgb highlight[] = {RGB(198, 198, 198), RGB(178, 182, 186), RGB(164, 169, 174), RGB(149, 155, 161), RGB(136, 141, 148)};
  for (int y = 0; y < 5; ++y) k.centre[std::size_t(y)] = highlight[y];
  Hold(k.centre, 5, 12, RGB(70, 76, 81));
  k.centre[13] = RGB(124, 130, 135);
  k.left = k.right = k.centre;  // flat
  k.left_edge.fill(RGB(66, 72, 77));
  k.right_edge.fill(RGB(61, 65, 70));
  Fade(k.left_inner, 0, 4, RGB(221, 221, 221), RGB(136, 141, 148));
  Hold(k.left_inner, 4, 13, RGB(136, 141, 148));
  Fade(k.right_inner, 0, 4, RGB(221, 221, 221), RGB(124, 130, 135));
  Hold(k.right_inner, 4, 13, RGB(124, 130, 135));
  k.bottom_centre = k.bottom_left = k.bottom_right = RGB(61, 65, 70);
  k.glyph_top = kWhite;
  k.glyph_bottom = RGB(227, 227, 227);
  k.outline = {{2, RGB(107, 113, 132)}};
  return k;
}

CloseLook HoverLook() {
  CloseLook k;
  Fade(k.centre, 0, 6, RGB(255, 196, 181), RGB(255, 162, 139));
  Hold(k.centre, 7, 12, RGB(255, 132, 100));
  k.centre[13] = RGB(255, 196, 181);
  Fade(k.left, 0, 6, RGB(229, 180, 167), RGB(214, 134, 114));
  k.right = k.left;
  Hold(k.left, 7, 12, RGB(199, 71, 39));
  Hold(k.right, 7, 12, RGB(187, 67, 36));
  k.left[13] = RGB(226, 150, 128);
  k.right[13] = RGB(220, 145, 124);
  k.left_edge.fill(RGB(139, 48, 25));
  k.right_edge.fill(RGB(124, 47, 27));
  k.left_inner.fill(RGB(238, 213, 207));
  k.right_inner.fill(RGB(238, 213, 207));
  k.bottom_centre = RGB(197, 118, 98);
  k.bottom_left = RGB(139, 48, 25);
  k.bottom_right = RGB(124, 47, 27);
  k.glyph_top = kWhite;
  k.glyph_bottom = RGB(221, 221, 221);
  k.outline = {{2, RGB(209, 182, 175)}, {11, RGB(153, 103, 91)}};
  return k;
}

CloseLook PressedLook() {
  CloseLook k;
  Fade(k.centre, 0, 6, RGB(229, 164, 148), RGB(229, 134, 112));
  Fade(k.centre, 7, 12, RGB(229, 98, 65), RGB(231, 89, 52));
  k.centre[13] = RGB(229, 164, 148);
  Fade(k.left, 0, 6, RGB(200, 148, 134), RGB(181, 98, 78));
  Hold(k.left, 7, 12, RGB(162, 30, 0));
  k.left[13] = RGB(200, 120, 100);
  k.right = k.left;
  Hold(k.left_edge, 0, 6, RGB(107, 12, 0));
  Hold(k.left_edge, 7, 13, RGB(91, 8, 0));
  k.right_edge.fill(RGB(91, 8, 0));
  Fade(k.left_inner, 0, 6, RGB(215, 196, 192), RGB(181, 98, 78));
  Hold(k.left_inner, 6, 13, RGB(181, 98, 78));
  k.right_inner = k.left_inner;
  k.bottom_centre = RGB(170, 87, 67);
  k.bottom_left = RGB(107, 12, 0);
  k.bottom_right = RGB(91, 8, 0);
  k.glyph_top = RGB(227, 227, 227);
  k.glyph_bottom = RGB(185, 186, 187);
  k.outline = {{2, RGB(171, 137, 129)}, {4, RGB(120, 69, 57)}};
  return k;
}

// The "X": 9 x 8 pixels with 3-pixel strokes, lines 3..10, centred on column 20.
bool InGlyph(int x, int y) {
  if (y < 3 || y > 10) return false;
  const int line = y <= 6 ? y - 3 : 10 - y;  // 0 at the tips, 3 at the crossing
  switch (line) {
    case 0: return (x >= 16 && x <= 18) || (x >= 22 && x <= 24);
    case 1: return (x >= 17 && x <= 19) || (x >= 21 && x <= 23);
    case 2: return x >= 18 && x <= 22;
    default: return x >= 19 && x <= 21;
  }
}

bool NextToGlyph(int x, int y) {
  return InGlyph(x - 1, y) || InGlyph(x + 1, y) || InGlyph(x, y - 1) || InGlyph(x, y + 1);
}

// Weight of the side colour in column x: 0 at the centre, 1 at the given side column.
double SideWeight(int x, int left_end, int right_end) {
  const double t = x <= kCentre ? double(kCentre - x) / (kCentre - left_end) : double(x - kCentre) / (right_end - kCentre);
  return std::pow(t, 1.6);
}

void PaintBlend(Image& image, int x, int y, Rgb centre, Rgb side, double w, bool pinned) {
  const Rgb c = Mix(centre, side, w);
  if (pinned) {
    image.Set(x, y, c);
  } else {
    image.Shade(x, y, c);
  }
}

void DrawRow(Image& image, int row, const CloseLook& k) {
  const int top = row * kRowHeight;
  for (int y = 0; y < kBodyLines; ++y) {
    const std::size_t i = std::size_t(y);
    image.Set(0, top + y, k.left_edge[i]);
    image.Set(1, top + y, k.left_inner[i]);
    image.Set(kWidth - 2, top + y, k.right_inner[i]);
    image.Set(kWidth - 1, top + y, k.right_edge[i]);
    for (int x = kLeftSide; x <= kRightSide; ++x) {
      const bool pinned = x == kLeftSide || x == kCentre || x == kRightSide;
      PaintBlend(image, x, top + y, k.centre[i], x < kCentre ? k.left[i] : k.right[i],
                 SideWeight(x, kLeftSide, kRightSide), pinned);
    }
  }
  for (int x = 0; x < kWidth; ++x) {
    PaintBlend(image, x, top + kRowHeight - 1, k.bottom_centre, x < kCentre ? k.bottom_left : k.bottom_right,
               SideWeight(x, 0, kWidth - 1), x == 0 || x == kCentre || x == kWidth - 1);
  }

  // The glyph's fill fades from its top line to its bottom line; the outline by its own stops.
  for (int y = 2; y <= 11; ++y) {
    for (int x = 14; x <= 26; ++x) {
      if (InGlyph(x, y)) {
        image.Set(x, top + y, Mix(k.glyph_top, k.glyph_bottom, (y - 3) / 7.0));
      } else if (NextToGlyph(x, y)) {
        image.Set(x, top + y, Ramp(k.outline, y));
      }
    }
  }

  // The rounded bottom-right corner: the dark edge bends through (40, 13) and the pixels
  // outside it blend towards the white of the corner.
  const Rgb edge = k.right_edge[13];
  const int bottom = top + kRowHeight - 1;
  image.Set(41, bottom, kWhite);
  image.Set(41, bottom - 1, Mix(edge, kWhite, 0.55));
  image.Set(40, bottom, Mix(k.bottom_right, kWhite, 0.55));
  image.Set(41, bottom - 2, Mix(edge, kWhite, 0.2));
  image.Set(39, bottom, Mix(k.bottom_right, kWhite, 0.2));
  image.Set(40, bottom - 1, edge);
  image.Set(40, bottom - 2, Mix(k.right_inner[12], edge, 0.5));
}

}  // namespace

Image DrawCloseButton() {
  Image image(kWidth, 3 * kRowHeight);
  DrawRow(image, 0, NormalLook());
  DrawRow(image, 1, HoverLook());
  DrawRow(image, 2, PressedLook());
  return image;
}

}  // namespace skingen
