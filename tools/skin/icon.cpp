// The application icon, 80 x 80: a green memory module across the lower half (board, a black
// band of chips, four gold contact pads on its bottom edge) and an orange broom with a
// blue-grey handle rising to the upper right, sweeping across the module. Everything else is
// transparent. The scene is described as shapes in continuous coordinates and sampled 4 x 4
// times per pixel: a pixel is opaque when most of it is covered, and its colour is the mean of
// the covered samples, so the edges are smooth without fringes against the transparency.
#include <algorithm>
#include <cmath>
#include <optional>

#include "drawings.h"

namespace skingen {
namespace {

constexpr int kSize = 80;
constexpr int kSamples = 4;  // per axis
constexpr double kPi = 3.14159265358979;

struct Vec {
  double x, y;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double Length(Vec a) { return std::sqrt(Dot(a, a)); }

// Signed distance to a rectangle [x0, x1] x [y0, y1] with corners rounded by radius r:
// negative inside.
double RoundRect(Vec p, double x0, double y0, double x1, double y1, double r) {
  const Vec c{(x0 + x1) / 2, (y0 + y1) / 2};
  const double qx = std::abs(p.x - c.x) - ((x1 - x0) / 2 - r);
  const double qy = std::abs(p.y - c.y) - ((y1 - y0) / 2 - r);
  const double outside = Length({std::max(qx, 0.0), std::max(qy, 0.0)});
  return outside + std::min(std::max(qx, qy), 0.0) - r;
}

double Circle(Vec p, Vec c, double r) { return Length(p - c) - r; }

// ---- The memory module -------------------------------------------------------------------

constexpr double kBoardLeft = 1, kBoardRight = 79, kBoardTop = 30, kBoardBottom = 78;
constexpr double kChipTop = 41, kChipBottom = 56;
constexpr double kPadTop = 65;
constexpr double kChipLeft[] = {5, 23, 41, 59};
constexpr double kChipWidth = 16;
constexpr double kPadLeft[] = {4, 21, 44, 61};
constexpr double kPadWidth = 15;

double Board(Vec p) {
  double d = RoundRect(p, kBoardLeft, kBoardTop, kBoardRight, kBoardBottom, 2.5);
  // Latch notches on both sides and the key notch between the second and third pads.
  d = std::max(d, -Circle(p, {kBoardLeft, 60}, 2.3));
  d = std::max(d, -Circle(p, {kBoardRight, 60}, 2.3));
  d = std::max(d, -RoundRect(p, 38.5, 69, 41.5, 90, 1.5));
  return d;
}

std::optional<Rgb> Chips(Vec p) {
  for (double left : kChipLeft) {
    const double right = left + kChipWidth;
    if (RoundRect(p, left, kChipTop, right, kChipBottom, 0.8) < 0) {
      if (p.y < kChipTop + 1.0) return RGB(92, 94, 104);  // lit top edge of the package
      const double t = (p.y - kChipTop) / (kChipBottom - kChipTop);
      Rgb c = Mix(RGB(48, 49, 56), RGB(14, 14, 17), t);
      if (Circle(p, {left + 2.6, kChipTop + 3.2}, 1.1) < 0) c = RGB(70, 72, 80);  // pin-one dot
      return c;
    }
    // Rows of silver legs above and below each package.
    const bool leg_row = (p.y >= kChipTop - 1.6 && p.y < kChipTop) || (p.y >= kChipBottom && p.y < kChipBottom + 1.6);
    if (leg_row && p.x > left + 1 && p.x < right - 1 && std::fmod(p.x - left - 1, 2.0) < 1.0) {
      return p.y < kChipTop ? RGB(214, 216, 220) : RGB(160, 162, 168);
    }
  }
  return std::nullopt;
}

std::optional<Rgb> Pads(Vec p) {
  for (double left : kPadLeft) {
    const double d = std::max(RoundRect(p, left, kPadTop, left + kPadWidth, kBoardBottom + 3, 1.6), Board(p));
    if (d < 0) {
      static constexpr ColourStop kGold[] = {
          {kPadTop, RGB(255, 228, 120)}, {kPadTop + 4, RGB(236, 186, 48)}, {kBoardBottom, RGB(190, 134, 18)}};
      Rgb c = Ramp(kGold, p.y);
      if (d > -0.9) c = Mix(c, RGB(150, 100, 8), 0.6);  // rim
      return c;
    }
  }
  return std::nullopt;
}

std::optional<Rgb> Traces(Vec p) {
  constexpr Rgb kTrace = RGB(62, 168, 62);
  // Two leads from each chip down to its pad.
  for (int i = 0; i < 4; ++i) {
    for (double dx : {4.5, 10.5}) {
      const double x = kPadLeft[i] + dx;
      if (std::abs(p.x - x) < 0.55 && p.y > kChipBottom + 1.6 && p.y < kPadTop) return kTrace;
    }
  }
  // A bus along the top of the board, with vias at its ends and between the chips.
  if (std::abs(p.y - 35.5) < 0.55 && p.x > 6 && p.x < 74) return kTrace;
  for (double x : {6.0, 22.0, 40.0, 58.0, 74.0}) {
    const double d = Circle(p, {x, 35.5}, 1.5);
    if (d < 0) return d < -0.8 ? RGB(0, 96, 0) : RGB(150, 206, 110);
  }
  return std::nullopt;
}

std::optional<Rgb> Module(Vec p) {
  const double d = Board(p);
  if (d >= 0) return std::nullopt;
  if (auto c = Pads(p)) return c;
  if (auto c = Chips(p)) return c;
  if (auto c = Traces(p)) return c;
  if (d > -1.0) return RGB(0, 84, 0);  // board edge
  if (p.y < kBoardTop + 2.2) return RGB(64, 172, 64);  // lit top edge
  static constexpr ColourStop kBoard[] = {{kBoardTop, RGB(24, 150, 24)}, {kBoardTop + 6, RGB(0, 128, 0)}, {kBoardBottom, RGB(0, 106, 0)}};
  return Ramp(kBoard, p.y);
}

// ---- The broom ---------------------------------------------------------------------------

constexpr Vec kBinding{33, 31};          // where the bristles meet the handle
constexpr Vec kHandleEnd{76, 5};
constexpr double kHandleRadius = 3.0;
constexpr double kBristleLength = 26;

struct Frame {
  Vec along;  // towards the handle's end
  Vec across; // perpendicular, pointing down and to the right
};
Frame BroomFrame() {
  const Vec d = kHandleEnd - kBinding;
  const Vec u = (1.0 / Length(d)) * d;
  return {u, {-u.y, u.x}};
}

std::optional<Rgb> Handle(Vec p) {
  const Frame f = BroomFrame();
  const double s = Dot(p - kBinding, f.along), l = Dot(p - kBinding, f.across);
  const double length = Length(kHandleEnd - kBinding);
  const double end = s > length ? Length(p - kHandleEnd) : std::abs(l);
  if (s < -1 || end >= kHandleRadius) return std::nullopt;
  const double q = s > length ? Dot(p - kHandleEnd, f.across) / kHandleRadius : l / kHandleRadius;
  // Lit from the upper left: a bright stripe on the upper side of the round handle.
  static constexpr ColourStop kShade[] = {
      {-1, RGB(84, 100, 128)}, {-0.45, RGB(182, 196, 218)}, {0.05, RGB(130, 148, 176)}, {0.7, RGB(88, 104, 132)}, {1, RGB(58, 70, 94)}};
  return Ramp(kShade, q);
}

std::optional<Rgb> Binding(Vec p) {
  const Frame f = BroomFrame();
  const double s = Dot(p - kBinding, f.along), l = Dot(p - kBinding, f.across);
  if (s < -2.5 || s > 2.5 || std::abs(l) > 4.6) return std::nullopt;
  static constexpr ColourStop kShade[] = {{-1, RGB(150, 74, 20)}, {-0.4, RGB(214, 122, 44)}, {1, RGB(96, 44, 10)}};
  Rgb c = Ramp(kShade, l / 4.6);
  if (std::abs(s) > 1.7) c = Mix(c, RGB(70, 30, 6), 0.5);  // the cord's edges
  return c;
}

std::optional<Rgb> Bristles(Vec p) {
  const Frame f = BroomFrame();
  const double depth = -Dot(p - kBinding, f.along);  // 0 at the binding, growing to the tips
  const double l = Dot(p - kBinding, f.across);
  if (depth < 0) return std::nullopt;
  const double half = 4.6 + 0.44 * depth;
  const double q = l / half;  // -1 .. 1 across the fan; constant along a strand
  const double fringe = 1.0 * std::sin(q * 23.0) + 0.5 * std::sin(q * 57.0);
  if (std::abs(q) >= 1 || depth > kBristleLength + fringe) return std::nullopt;
  static constexpr ColourStop kShade[] = {{-1, RGB(255, 190, 80)}, {-0.3, RGB(250, 152, 28)}, {0.5, RGB(232, 120, 12)}, {1, RGB(186, 84, 6)}};
  Rgb c = Ramp(kShade, q);
  const double strand = 0.5 + 0.5 * std::sin(q * kPi * 7.0);  // straws radiating from the binding
  c = Mix(c, strand > 0.5 ? RGB(255, 214, 130) : RGB(176, 78, 4), std::abs(strand - 0.5) * 0.55);
  if (depth < 4) c = Mix(c, RGB(150, 66, 8), (4 - depth) / 8);  // shadow under the binding
  return c;
}

std::optional<Rgb> Scene(Vec p) {
  if (auto c = Handle(p)) return c;
  if (auto c = Binding(p)) return c;
  if (auto c = Bristles(p)) return c;
  return Module(p);
}

}  // namespace

Image DrawIcon() {
  Image image(kSize, kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      int covered = 0, r = 0, g = 0, b = 0;
      for (int j = 0; j < kSamples; ++j) {
        for (int i = 0; i < kSamples; ++i) {
          const Vec p{x + (i + 0.5) / kSamples, y + (j + 0.5) / kSamples};
          if (auto c = Scene(p)) {
            ++covered;
            r += c->r;
            g += c->g;
            b += c->b;
          }
        }
      }
      if (covered * 2 <= kSamples * kSamples) {
        image.Set(x, y, Rgb{});
        image.SetAlpha(x, y, 0);
      } else {
        image.Set(x, y, RGB((r + covered / 2) / covered, (g + covered / 2) / covered, (b + covered / 2) / covered));
      }
    }
  }
  return image;
}

}  // namespace skingen
