#include "toolkit/region.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace toolkit {
namespace {

// How many pixels row `k` of a corner (counted from the region's outer edge, 0 = outermost) is
// cut in by a w x h ellipse. A pixel belongs to the region when its centre lies inside the
// ellipse. The same inset serves all four corners, so the shape is symmetric both ways.
int CornerInset(int k, int w, int h) {
  const double rw = w / 2.0, rh = h / 2.0;
  const double dy = rh - (k + 0.5);  // distance of the row's centre above the ellipse's centre
  if (dy <= 0) return 0;
  const double t = dy / rh;
  const double dx = rw * std::sqrt(std::max(0.0, 1.0 - t * t));
  // First column whose centre is within dx of the ellipse's centre; the small tolerance keeps
  // centres that lie exactly on the ellipse inside despite rounding.
  return std::max(0, int(std::ceil(rw - dx - 0.5 - 1e-9)));
}

// Coordinates beyond any screen are pinned here, so differences cannot overflow and a stray
// argument cannot ask for gigabytes of row spans.
constexpr int kCoordinateLimit = 1 << 16;
int Pin(int v) { return std::clamp(v, -kCoordinateLimit, kCoordinateLimit); }

}  // namespace

Region Region::RoundRect(int x1, int y1, int x2, int y2, int ellipse_w, int ellipse_h) {
  x1 = Pin(x1), y1 = Pin(y1), x2 = Pin(x2), y2 = Pin(y2);
  ellipse_w = Pin(ellipse_w), ellipse_h = Pin(ellipse_h);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // The right column and the bottom row are left out.
  const int width = x2 - x1 - 1, height = y2 - y1 - 1;
  if (width <= 0 || height <= 0) return {};
  // An ellipse larger than the rectangle is flattened to it; one of a pixel or less is no
  // rounding at all.
  const int w = std::min(std::abs(ellipse_w), width);
  const int h = std::min(std::abs(ellipse_h), height);
  if (w <= 1 || h <= 1) return Rect({x1, y1, width, height});

  Region r;
  r.begin_.resize(std::size_t(height));
  r.end_.resize(std::size_t(height));
  int first = -1, last = -1, left = x2, right = x1;
  for (int k = 0; k < height; ++k) {
    // A row near both the top and the bottom (a flat rectangle) takes the deeper cut.
    const int inset = std::max(CornerInset(k, w, h), CornerInset(height - 1 - k, w, h));
    int b = x1 + inset, e = x1 + width - inset;
    if (b >= e) b = e = x1;
    r.begin_[std::size_t(k)] = b;
    r.end_[std::size_t(k)] = e;
    if (b < e) {
      if (first < 0) first = k;
      last = k;
      left = std::min(left, b);
      right = std::max(right, e);
    }
  }
  if (first < 0) return {};
  // Keep the bounds tight: drop rows the ellipse emptied at the top and bottom.
  r.begin_.erase(r.begin_.begin() + last + 1, r.begin_.end());
  r.end_.erase(r.end_.begin() + last + 1, r.end_.end());
  r.begin_.erase(r.begin_.begin(), r.begin_.begin() + first);
  r.end_.erase(r.end_.begin(), r.end_.begin() + first);
  r.bounds_ = {left, y1 + first, right - left, last - first + 1};
  return r;
}

Region Region::Rect(const PixelRect& rect) {
  Region r;
  if (rect.Empty()) return r;
  r.bounds_ = rect;
  r.begin_.assign(std::size_t(rect.h), rect.x);
  r.end_.assign(std::size_t(rect.h), rect.Right());
  return r;
}

void Region::RowSpan(int y, int& begin, int& end) const {
  if (y < bounds_.y || y >= bounds_.Bottom()) {
    begin = end = 0;
    return;
  }
  begin = begin_[std::size_t(y - bounds_.y)];
  end = end_[std::size_t(y - bounds_.y)];
}

bool Region::Contains(int x, int y) const {
  int b = 0, e = 0;
  RowSpan(y, b, e);
  return x >= b && x < e;
}

}  // namespace toolkit
