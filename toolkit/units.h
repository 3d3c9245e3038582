#pragma once
// Twips: 1,440 to the inch. The program's drawing constants are twips at 96 dpi, 15 to the
// pixel; this is the one place that converts.
#include <cmath>

namespace toolkit {

struct ScreenMetrics {
  int TwipsPerPixelX = 15;
  int TwipsPerPixelY = 15;
};
extern const ScreenMetrics Screen;

// A twips coordinate to the pixel that contains it.
inline int TwipsToPixelX(double t) { return int(std::floor(t / Screen.TwipsPerPixelX)); }
inline int TwipsToPixelY(double t) { return int(std::floor(t / Screen.TwipsPerPixelY)); }
// A twips length to whole pixels, rounded to nearest (sign kept).
inline int TwipsToPixelsW(double t) { return int(std::lround(t / Screen.TwipsPerPixelX)); }
inline int TwipsToPixelsH(double t) { return int(std::lround(t / Screen.TwipsPerPixelY)); }
inline double PixelsToTwipsX(double p) { return p * Screen.TwipsPerPixelX; }
inline double PixelsToTwipsY(double p) { return p * Screen.TwipsPerPixelY; }

}  // namespace toolkit
