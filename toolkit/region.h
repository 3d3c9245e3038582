#pragma once
// A window region: per pixel row, the half-open span of columns that belong to it. Round
// rectangles are the only shape the program asks for, and they have one span per row.
#include <vector>

#include "toolkit/geometry.h"

namespace toolkit {

class Region {
 public:
  Region() = default;

  // Like CreateRoundRectRgn(x1, y1, x2, y2, w, h): columns x1 .. x2 - 2 and rows y1 .. y2 - 2
  // (the right column and bottom row are left out), corners rounded by a w x h ellipse.
  static Region RoundRect(int x1, int y1, int x2, int y2, int ellipse_w, int ellipse_h);
  static Region Rect(const PixelRect& r);

  bool Contains(int x, int y) const;
  bool Empty() const { return bounds_.Empty(); }
  PixelRect Bounds() const { return bounds_; }
  // Span of row y as [begin, end); begin == end when the row is outside.
  void RowSpan(int y, int& begin, int& end) const;

 private:
  PixelRect bounds_;
  std::vector<int> begin_, end_;  // indexed by y - bounds_.y
};

}  // namespace toolkit
