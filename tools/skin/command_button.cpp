// Bitmap of the command button face: three 73 x 23 state rows (normal grey, hover sky blue,
// pressed steel blue), each a rounded rectangle with a one-pixel outline, corners cut to the
// window background, an inner highlight and a glossy fill with a central sheen.
#include <array>
#include <cmath>
#include <cstdlib>

#include "drawings.h"

namespace skingen {
namespace {

constexpr int kWidth = 73;
constexpr int kRowHeight = 23;
constexpr int kCentre = 36;
constexpr Rgb kBackground = RGB(244, 244, 244);  // the window's background
constexpr Rgb kHighlight = RGB(251, 251, 251);

// Fill lines 2..21 of the row; index 0 is line 2.
using Fill = std::array<Rgb, 20>;

struct ButtonLook {
  Rgb outline, half_tone;
  Fill side;    // columns 2-3 (and their mirror images 69-70)
  Fill centre;  // column 36, the middle of the sheen
};

// Sets lines from..to (inclusive, in row coordinates) to c.
void Lines(Fill& fill, int from, int to, Rgb c) {
  for (int y = from; y <= to; ++y) fill[std::size_t(y - 2)] = c;
}

ButtonLook NormalLook() {
  ButtonLook k{RGB(99, 99, 99), RGB(159, 159, 159), {}, {}};
  k.side[0] = RGB(244, 244, 244);
  k.side[1] = RGB(240, 240, 240);
  k.side[2] = RGB(236, 236, 236);
  Lines(k.side, 5, 7, RGB(212, 212, 213));
  Lines(k.side, 8, 9, RGB(204, 204, 204));
  Lines(k.side, 10, 11, RGB(198, 199, 200));
  Lines(k.side, 12, 12, RGB(195, 194, 196));
  Lines(k.side, 13, 16, RGB(183, 183, 184));
  Lines(k.side, 17, 18, RGB(189, 190, 191));
  Lines(k.side, 19, 19, RGB(198, 199, 200));
  Lines(k.side, 20, 20, RGB(204, 204, 204));
  Lines(k.side, 21, 21, RGB(198, 199, 200));
  Lines(k.centre, 2, 4, RGB(251, 251, 251));
  Lines(k.centre, 5, 12, RGB(236, 236, 236));
  Lines(k.centre, 13, 16, RGB(228, 228, 228));
  Lines(k.centre, 17, 20, RGB(236, 236, 236));
  Lines(k.centre, 21, 21, RGB(251, 251, 251));
  return k;
}

ButtonLook HoverLook() {
  ButtonLook k{RGB(32, 87, 170), RGB(109, 155, 197), {}, {}};
  Lines(k.side, 2, 4, RGB(220, 240, 248));
  Lines(k.side, 5, 7, RGB(165, 218, 247));
  Lines(k.side, 8, 12, RGB(155, 220, 251));
  Lines(k.side, 13, 16, RGB(131, 209, 249));
  Lines(k.side, 17, 18, RGB(137, 212, 250));
  Lines(k.side, 19, 19, RGB(149, 217, 251));
  Lines(k.side, 20, 20, RGB(175, 229, 252));
  Lines(k.side, 21, 21, RGB(181, 233, 252));
  Lines(k.centre, 2, 4, RGB(237, 247, 251));
  Lines(k.centre, 5, 7, RGB(219, 244, 250));
  Lines(k.centre, 8, 20, RGB(224, 252, 253));
  Lines(k.centre, 21, 21, RGB(219, 251, 251));
  return k;
}

ButtonLook PressedLook() {
  ButtonLook k{RGB(32, 87, 170), RGB(109, 155, 197), {}, {}};
  Lines(k.side, 2, 4, RGB(213, 228, 239));
  Lines(k.side, 5, 7, RGB(140, 181, 210));
  Lines(k.side, 8, 11, RGB(130, 174, 207));
  Lines(k.side, 12, 12, RGB(118, 166, 201));
  Lines(k.side, 13, 17, RGB(94, 148, 190));
  Lines(k.side, 18, 19, RGB(109, 155, 197));
  Lines(k.side, 20, 20, RGB(130, 174, 207));
  Lines(k.side, 21, 21, RGB(162, 198, 222));
  Lines(k.centre, 2, 4, RGB(237, 247, 251));
  Lines(k.centre, 5, 19, RGB(219, 244, 250));
  Lines(k.centre, 20, 21, RGB(219, 251, 251));
  return k;
}

// Weight of the centre colour in column x: a bell-shaped sheen, about ten pixels wide at half
// strength (columns 30-42), over a gentle rise towards the middle that darkens the sides.
double CentreWeight(int x) {
  const int d = std::abs(x - kCentre);
  if (d >= 33) return 0.0;  // columns 2-3 and 69-70 carry the side colour exactly
  const double rise = 0.3 * std::pow(1.0 - d / 33.0, 2.0);
  const double sheen = std::exp(-std::pow(d / 5.5, 2.0));
  return rise + (1.0 - rise) * sheen;
}

void DrawRow(Image& image, int row, const ButtonLook& k) {
  const int top = row * kRowHeight;
  const int right = kWidth - 1, bottom = kRowHeight - 1;
  auto at = [&](int x, int y, Rgb c) { image.Set(x, top + y, c); };

  for (int y = 2; y <= 21; ++y) {
    const Rgb side = k.side[std::size_t(y - 2)], centre = k.centre[std::size_t(y - 2)];
    for (int x = 2; x <= right - 2; ++x) {
      const double w = CentreWeight(x);
      if (w == 0.0 || x == kCentre) {
        at(x, y, w == 0.0 ? side : centre);
      } else {
        image.Shade(x, top + y, Mix(side, centre, w));
      }
    }
  }
  // The inner highlight: line 1 in full, then down columns 1 and 71, fading into the fill.
  for (int x = 2; x <= right - 2; ++x) at(x, 1, kHighlight);
  for (int y = 2; y <= 20; ++y) {
    const Rgb c = Mix(kHighlight, k.side[std::size_t(y - 2)], 0.15 + 0.55 * (y - 2) / 18.0);
    image.Shade(1, top + y, c);
    image.Shade(right - 1, top + y, c);
  }
  // Outline, with the rounding pixel inside each corner.
  for (int x = 2; x <= right - 2; ++x) {
    at(x, 0, k.outline);
    at(x, bottom, k.outline);
  }
  for (int y = 2; y <= bottom - 2; ++y) {
    at(0, y, k.outline);
    at(right, y, k.outline);
  }
  for (int cx : {0, right}) {
    for (int cy : {0, bottom}) {
      const int ix = cx == 0 ? 1 : right - 1, iy = cy == 0 ? 1 : bottom - 1;
      at(cx, cy, kBackground);
      at(ix, cy, k.half_tone);
      at(cx, iy, k.half_tone);
      at(ix, iy, k.outline);
    }
  }
}

}  // namespace

Image DrawCommandButton() {
  Image image(kWidth, 3 * kRowHeight);
  DrawRow(image, 0, NormalLook());
  DrawRow(image, 1, HoverLook());
  DrawRow(image, 2, PressedLook());
  return image;
}

}  // namespace skingen
