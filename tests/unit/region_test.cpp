// Window regions: the rounded rectangle that shapes the main window and clips its drawing.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "toolkit/region.h"

namespace toolkit {
namespace {

struct Span {
  int begin, end;
  friend bool operator==(const Span&, const Span&) = default;
};
Span RowOf(const Region& r, int y) {
  Span s{};
  r.RowSpan(y, s.begin, s.end);
  return s;
}
std::ostream& operator<<(std::ostream& os, const Span& s) { return os << "[" << s.begin << "," << s.end << ")"; }

TEST(Region, MainWindowShapeLeavesOutLastColumnAndRow) {
  const Region r = Region::RoundRect(0, 0, 381, 297, 9, 9);
  EXPECT_EQ(r.Bounds(), (PixelRect{0, 0, 380, 296}));
  // Only the two outermost rows of each corner are cut.
  EXPECT_EQ(RowOf(r, 0), (Span{2, 378}));
  EXPECT_EQ(RowOf(r, 1), (Span{1, 379}));
  for (int y = 2; y <= 293; ++y) ASSERT_EQ(RowOf(r, y), (Span{0, 380})) << "row " << y;
  EXPECT_EQ(RowOf(r, 294), (Span{1, 379}));
  EXPECT_EQ(RowOf(r, 295), (Span{2, 378}));
  // The outline lies on column 379 and row 295, the last ones shown.
  EXPECT_TRUE(r.Contains(379, 150));
  EXPECT_FALSE(r.Contains(380, 150));
  EXPECT_TRUE(r.Contains(190, 295));
  EXPECT_FALSE(r.Contains(190, 296));
  EXPECT_FALSE(r.Contains(-1, 150));
  EXPECT_FALSE(r.Contains(190, -1));
  EXPECT_EQ(RowOf(r, 296), (Span{0, 0}));
  EXPECT_EQ(RowOf(r, -1), (Span{0, 0}));
}

// The top-left frame corner tile: 1 where it is the dark outline, 0 where it is the light
// inside or the blend into it.
constexpr int kCornerDark[5][5] = {
    {1, 1, 1, 1, 1},
    {1, 1, 1, 1, 0},
    {1, 1, 0, 0, 0},
    {1, 1, 0, 0, 0},
    {1, 0, 0, 0, 0},
};

TEST(Region, MainWindowCornersFitTheCornerTile) {
  const Region r = Region::RoundRect(0, 0, 381, 297, 9, 9);
  // The tile lands mirrored on the right-hand and bottom corners, its outer column on column
  // 379 and its outer row on row 295.
  const auto column = [](int corner, int tx) { return (corner & 1) ? 379 - tx : tx; };
  const auto row = [](int corner, int ty) { return (corner & 2) ? 295 - ty : ty; };
  for (int corner = 0; corner < 4; ++corner) {
    for (int ty = 0; ty < 5; ++ty) {
      // Where the shape starts on a row the tile is dark, so the cut edge shows the outline.
      int first = -1;
      for (int tx = 0; tx < 5 && first < 0; ++tx)
        if (r.Contains(column(corner, tx), row(corner, ty))) first = tx;
      ASSERT_GE(first, 0) << "corner " << corner << " row " << ty;
      EXPECT_EQ(kCornerDark[ty][first], 1) << "corner " << corner << " row " << ty;
      // The light inside is never cut away.
      for (int tx = 0; tx < 5; ++tx) {
        if (!kCornerDark[ty][tx]) {
          EXPECT_TRUE(r.Contains(column(corner, tx), row(corner, ty)))
              << "corner " << corner << " " << tx << "," << ty;
        }
      }
    }
  }
}

TEST(Region, RoundRectsAreSymmetricAndConvex) {
  struct Case {
    int x1, y1, x2, y2, w, h;
  };
  const std::vector<Case> cases = {
      {0, 0, 381, 297, 9, 9},  {0, 0, 50, 30, 20, 12}, {3, 5, 40, 41, 15, 15},
      {-7, -9, 20, 4, 6, 10},  {0, 0, 11, 11, 40, 40},  // an ellipse larger than the rectangle
      {0, 0, 101, 8, 30, 30},  // a flat one: corner cuts from top and bottom meet
  };
  for (const Case& c : cases) {
    const Region r = Region::RoundRect(c.x1, c.y1, c.x2, c.y2, c.w, c.h);
    ASSERT_FALSE(r.Empty());
    const PixelRect b = r.Bounds();
    EXPECT_GE(b.x, c.x1);
    EXPECT_GE(b.y, c.y1);
    EXPECT_LE(b.Right(), c.x2 - 1);
    EXPECT_LE(b.Bottom(), c.y2 - 1);
    const int mid2 = c.x1 + c.x2 - 1;  // twice the centre column line of the kept columns
    for (int y = b.y; y < b.Bottom(); ++y) {
      const Span s = RowOf(r, y), mirror = RowOf(r, b.y + b.Bottom() - 1 - y);
      ASSERT_LT(s.begin, s.end) << "row " << y << " of case " << c.x2;
      EXPECT_EQ(s.begin + s.end, mid2) << "left-right, row " << y << " of case " << c.x2;
      EXPECT_EQ(s, mirror) << "top-bottom, row " << y << " of case " << c.x2;
      // Each row is at least as wide as the one nearer the edge.
      if (y > b.y && 2 * y < b.y + b.Bottom() - 1) {
        EXPECT_LE(s.begin, RowOf(r, y - 1).begin);
      }
      EXPECT_EQ(r.Contains(s.begin, y), true);
      EXPECT_EQ(r.Contains(s.begin - 1, y), false);
      EXPECT_EQ(r.Contains(s.end - 1, y), true);
      EXPECT_EQ(r.Contains(s.end, y), false);
    }
  }
}

TEST(Region, DegenerateArguments) {
  // Nothing left once the last column or row is dropped.
  EXPECT_TRUE(Region::RoundRect(0, 0, 1, 10, 4, 4).Empty());
  EXPECT_TRUE(Region::RoundRect(5, 5, 5, 5, 4, 4).Empty());
  EXPECT_FALSE(Region::RoundRect(0, 0, 1, 10, 4, 4).Contains(0, 0));

  // Swapped corners describe the same shape.
  const Region ordered = Region::RoundRect(2, 3, 30, 20, 8, 6);
  const Region swapped = Region::RoundRect(30, 20, 2, 3, 8, 6);
  EXPECT_EQ(swapped.Bounds(), ordered.Bounds());
  for (int y = 0; y < 25; ++y) EXPECT_EQ(RowOf(swapped, y), RowOf(ordered, y)) << "row " << y;

  // No ellipse: a plain rectangle, still without the last column and row.
  const Region square = Region::RoundRect(0, 0, 10, 6, 0, 0);
  EXPECT_EQ(square.Bounds(), (PixelRect{0, 0, 9, 5}));
  for (int y = 0; y < 5; ++y) EXPECT_EQ(RowOf(square, y), (Span{0, 9}));

  // Extreme values are pinned, not overflowed.
  const Region huge = Region::RoundRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX);
  EXPECT_FALSE(huge.Empty());
  EXPECT_TRUE(huge.Contains(0, 0));
}

TEST(Region, RectAndEmpty) {
  const Region r = Region::Rect({2, 3, 4, 2});
  EXPECT_EQ(r.Bounds(), (PixelRect{2, 3, 4, 2}));
  EXPECT_TRUE(r.Contains(2, 3));
  EXPECT_TRUE(r.Contains(5, 4));
  EXPECT_FALSE(r.Contains(6, 4));
  EXPECT_FALSE(r.Contains(2, 5));
  EXPECT_EQ(RowOf(r, 2), (Span{0, 0}));

  const Region none;
  EXPECT_TRUE(none.Empty());
  EXPECT_FALSE(none.Contains(0, 0));
  EXPECT_TRUE(Region::Rect({0, 0, 0, 5}).Empty());
}

}  // namespace
}  // namespace toolkit
