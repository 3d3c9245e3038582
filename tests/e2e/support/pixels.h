#pragma once
// Reading a captured window the way a person looks at it: how many pixels of a colour an
// area holds, and where a meter's fill ends.
#include <functional>

#include "e2e/support/layout.h"
#include "e2e/support/xwd_image.h"

namespace e2e {

inline int CountPixels(const Image& image, const Rect& area, const std::function<bool(Rgb)>& is) {
  int n = 0;
  for (int y = area.y; y < area.y + area.height; ++y) {
    for (int x = area.x; x < area.x + area.width; ++x) {
      if (image.Contains(x, y) && is(image.At(x, y))) ++n;
    }
  }
  return n;
}

inline int CountColour(const Image& image, const Rect& area, Rgb colour) {
  return CountPixels(image, area, [colour](Rgb c) { return c == colour; });
}

// Text and outlines: every channel well below the light surfaces of the window.
inline bool IsDark(Rgb c) { return c.r < 128 && c.g < 128 && c.b < 128; }

// Reddish, as the links are under the pointer: red far above green and blue.
inline bool IsRed(Rgb c) { return c.r > 180 && c.g < 90 && c.b < 90; }

// Whether two captures of an area differ anywhere.
inline bool AreaDiffers(const Image& a, const Image& b, const Rect& area) {
  for (int y = area.y; y < area.y + area.height; ++y) {
    for (int x = area.x; x < area.x + area.width; ++x) {
      if (!(a.At(x, y) == b.At(x, y))) return true;
    }
  }
  return false;
}

// The first column inside a meter, along its middle row, that is not the fill colour: the
// meter's right frame column when it is full. -1 when the row does not look like a meter.
inline int FillEnd(const Image& image, const Rect& meter) {
  const int y = meter.CentreY();
  if (!(image.At(meter.x, y) == colours::kMeterFrame)) return -1;
  for (int x = meter.x + 1; x < meter.Right(); ++x) {
    const Rgb c = image.At(x, y);
    if (c == colours::kMeterFill) continue;
    // Past the fill only the rest colour may follow, up to the right frame.
    for (int rest = x; rest < meter.Right(); ++rest) {
      if (!(image.At(rest, y) == colours::kMeterRest)) return -1;
    }
    return x;
  }
  return meter.Right();
}

// Where a meter holding `value` of `max` (minimum 0) ends its fill, in window columns: the
// fill position is 15 + value × inner width / max twips, product first, and the fill covers
// the columns before it.
inline int ExpectedFillEnd(const Rect& meter, long long value, long long max) {
  if (max <= 0) return -1;
  const long long f = 15 + value * layout::kMeterInnerTwips / max;
  return meter.x + int(f / 15);
}

}  // namespace e2e
