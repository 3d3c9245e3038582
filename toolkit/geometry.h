#pragma once
// Pixel geometry. Twips appear only at the drawing interface (surface.h); everything below it
// is whole pixels.
#include <algorithm>

namespace toolkit {

struct Point {
  int x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct PixelSize {
  int width = 0, height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// Half-open: covers x .. x + w - 1 and y .. y + h - 1.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;

  bool Empty() const { return w <= 0 || h <= 0; }
  int Right() const { return x + w; }
  int Bottom() const { return y + h; }
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  bool Contains(Point p) const { return Contains(p.x, p.y); }

  PixelRect Intersect(const PixelRect& o) const {
    const int l = std::max(x, o.x), t = std::max(y, o.y);
    const int r = std::min(Right(), o.Right()), b = std::min(Bottom(), o.Bottom());
    if (r <= l || b <= t) return {};
    return {l, t, r - l, b - t};
  }
  PixelRect Union(const PixelRect& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    const int l = std::min(x, o.x), t = std::min(y, o.y);
    const int r = std::max(Right(), o.Right()), b = std::max(Bottom(), o.Bottom());
    return {l, t, r - l, b - t};
  }
  PixelRect Offset(int dx, int dy) const { return {x + dx, y + dy, w, h}; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

}  // namespace toolkit
