// The frame's corner tile and title strip, and the separator rule: small images whose every
// pixel is fixed by a table or by linear ramps through given points.
#include <array>

#include "drawings.h"

namespace skingen {
namespace {

constexpr Rgb kOutline = RGB(85, 87, 98);
constexpr Rgb kInner = RGB(220, 222, 224);

}  // namespace

Image DrawFrameCorner() {
  // A quarter-circle edge from the dark outline into the light inside, anti-aliased by hand.
  const std::array<std::array<Rgb, 5>, 5> rows{{
      {kOutline, kOutline, kOutline, kOutline, kOutline},
      {kOutline, kOutline, kOutline, kOutline, RGB(171, 173, 178)},
      {kOutline, kOutline, RGB(139, 142, 148), RGB(218, 220, 222), RGB(222, 224, 226)},
      {kOutline, kOutline, RGB(217, 219, 221), kInner, kInner},
      {kOutline, RGB(188, 190, 194), kInner, kInner, kInner},
  }};
  Image image(5, 5);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) image.Set(x, y, rows[std::size_t(y)][std::size_t(x)]);
  }
  return image;
}

Image DrawFrameStrip() {
  // Cool grey, light at both ends: a first valley a sixth of the way in, the peak in the
  // middle and a deeper valley at three quarters. Columns 30 and 40 are also the solid
  // colours of the border bands, so they are stops of their own.
  static constexpr ColourStop kStops[] = {
      {0, RGB(220, 222, 224)},   {21, RGB(215, 217, 219)},  {30, RGB(210, 212, 214)},
      {40, RGB(204, 206, 209)},  {59, RGB(193, 195, 199)},  {72, RGB(190, 192, 196)},
      {75, RGB(181, 183, 187)},  {78, RGB(180, 182, 186)},  {94, RGB(180, 182, 186)},
      {138, RGB(192, 194, 198)}, {198, RGB(224, 225, 227)}, {231, RGB(237, 238, 239)},
      {249, RGB(241, 242, 243)}, {250, RGB(241, 241, 242)}, {273, RGB(232, 232, 233)},
      {300, RGB(214, 216, 219)}, {320, RGB(207, 209, 211)}, {338, RGB(188, 190, 194)},
      {357, RGB(174, 176, 181)}, {370, RGB(168, 171, 176)}, {384, RGB(168, 171, 176)},
      {395, RGB(172, 174, 179)}, {446, RGB(200, 202, 205)}, {494, RGB(219, 221, 223)},
  };
  Image image(495, 1);
  for (int x = 0; x < image.Width(); ++x) image.Set(x, 0, Ramp(kStops, x));
  return image;
}

Image DrawSeparator() {
  // Deep red at the left rising evenly to near white at the right.
  static constexpr ColourStop kStops[] = {
      {0, RGB(116, 5, 14)},      {3, RGB(127, 0, 0)},       {60, RGB(156, 50, 52)},
      {120, RGB(178, 102, 102)}, {180, RGB(204, 154, 155)}, {240, RGB(229, 203, 204)},
      {275, RGB(243, 234, 235)},
  };
  Image image(276, 1);
  for (int x = 0; x < image.Width(); ++x) image.Set(x, 0, Ramp(kStops, x));
  return image;
}

}  // namespace skingen
