/*
 * Holds the pixel canvas and the colour arithmetic that fills it. Three parallel arrays, reached
 * through one bounds-checked row-major index, keep the colour, the exact flag and the opacity of a
 * pixel. Set and Shade write the same colour and differ only in the flag, so the last call on a
 * pixel decides. Ramp finds the segment and leaves the blending to Mix.
 */
#include "image.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace skingen {

Rgb Mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  auto channel = [t](int from, int to) {
    // Computed in int, so a falling channel works too: 200 to 100 at t = 0.25 gives 175.
    return std::uint8_t(std::lround(from + (to - from) * t));
  };
  return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

Rgb Ramp(std::span<const ColourStop> stops, double at) {
  if (stops.empty()) throw std::invalid_argument("colour ramp without stops");
  if (at <= stops.front().at) return stops.front().colour;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    if (at <= stops[i].at) {
      const ColourStop& lo = stops[i - 1];
      const ColourStop& hi = stops[i];
      // The earlier stops lie below at, so the divisor is positive; 90 between stops 60 and 120
      // gives t = 0.5.
      return Mix(lo.colour, hi.colour, (at - lo.at) / (hi.at - lo.at));
    }
  }
  return stops.back().colour;
}

// Fill pixels start exact and opaque. The flag arrays take their size from pixels_, which must
// therefore be declared before them.
Image::Image(int width, int height, Rgb fill)
    : width_(width),
      height_(height),
      pixels_(std::size_t(width) * std::size_t(height), fill),
      exact_(pixels_.size(), 1),
      alpha_(pixels_.size(), 255) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("empty image");
}

bool Image::HasTransparency() const {
  return std::any_of(alpha_.begin(), alpha_.end(), [](std::uint8_t a) { return a < 255; });
}

void Image::Set(int x, int y, Rgb c) {
  const std::size_t i = Index(x, y);
  pixels_[i] = c;
  exact_[i] = 1;
}

void Image::Shade(int x, int y, Rgb c) {
  const std::size_t i = Index(x, y);
  pixels_[i] = c;
  exact_[i] = 0;
}

std::size_t Image::Index(int x, int y) const {
  // A drawing routine that strays outside its canvas is a bug in the generator, not data.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("pixel outside the image");
  return std::size_t(y) * std::size_t(width_) + std::size_t(x);
}

}  // namespace skingen
