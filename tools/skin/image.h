#pragma once
// The generator's canvas: RGB pixels with an opacity each, and a note of which pixels carry a
// colour the skin depends on exactly, so that palette reduction keeps those unchanged.
#include <cstdint>
#include <span>
#include <vector>

namespace skingen {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

constexpr Rgb RGB(int r, int g, int b) {
  return {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
}

// a at t = 0, b at t = 1 (t is clamped), each channel rounded to the nearest level.
Rgb Mix(Rgb a, Rgb b, double t);

// A piecewise-linear colour ramp through stops sorted by position, held flat beyond the ends.
struct ColourStop {
  double at;
  Rgb colour;
};
Rgb Ramp(std::span<const ColourStop> stops, double at);

class Image {
 public:
  Image(int width, int height, Rgb fill = {});

  int Width() const { return width_; }
  int Height() const { return height_; }
  Rgb At(int x, int y) const { return pixels_[Index(x, y)]; }
  bool Exact(int x, int y) const { return exact_[Index(x, y)] != 0; }
  std::uint8_t Alpha(int x, int y) const { return alpha_[Index(x, y)]; }
  bool HasTransparency() const;

  // A colour the look depends on: a palette must hold it unchanged.
  void Set(int x, int y, Rgb c);
  // A colour between pinned ones (a gradient step) that a palette may approximate.
  void Shade(int x, int y, Rgb c);
  void SetAlpha(int x, int y, std::uint8_t a) { alpha_[Index(x, y)] = a; }

 private:
  std::size_t Index(int x, int y) const;

  int width_;
  int height_;
  std::vector<Rgb> pixels_;
  std::vector<std::uint8_t> exact_;
  std::vector<std::uint8_t> alpha_;
};

}  // namespace skingen
