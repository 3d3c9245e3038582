#pragma once
// What a complete first frame of the main window shows, checked on a capture: the title
// band drawn from the skin, the first meter's frame and fill, and the text above it. The
// places are the window's designed ones (twips / 15); the colours are the skin's.
#include <string>

#include "bench/frame_watch.h"

namespace bench {

inline bool IsDark(Rgb c) { return c.r < 128 && c.g < 128 && c.b < 128; }

// Empty when `c` looks like the whole main window; otherwise what is missing.
inline std::string MissingFromMainWindow(const Capture& c) {
  if (c.width != 381 || c.height != 297) return "not the main window's size";
  constexpr Rgb kBackground{244, 244, 244}, kMeterFrame{128, 128, 128}, kMeterFill{153, 204, 51};
  // The title band spans rows 2..24; its middle column, right of the caption and left of
  // the close button, is the skin's gradient, neither the bare surface nor unpainted.
  int band = 0;
  for (int y = 3; y < 24; ++y) {
    const Rgb p = c.At(250, y);
    if (!(p == kBackground) && !(p == Rgb{0, 0, 0})) ++band;
  }
  if (band < 15) return "title band";
  // The physical memory meter: 720, 1080, 2775 x 210 twips; along its middle row the left
  // frame column, then the fill.
  if (!(c.At(48, 79) == kMeterFrame) || !(c.At(49, 79) == kMeterFill)) return "meter fill";
  // Its text line: 720, 840, 2775 x 255 twips.
  int dark = 0;
  for (int y = 56; y < 73; ++y) {
    for (int x = 48; x < 233; ++x) dark += IsDark(c.At(x, y)) ? 1 : 0;
  }
  if (dark < 20) return "meter text";
  return {};
}

}  // namespace bench
