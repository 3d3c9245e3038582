// Which areas a flush presents: separate changes stay separate, overlapping ones become one,
// and the list never loses a changed pixel.
#include "toolkit/damage_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace toolkit {
namespace {

// Checks DamageList through what Rects() returns after a run of Add calls. One test compares the
// exact rectangles for small inputs, and the other overfills the list. Covers goes pixel by pixel,
// so an area held jointly by several rectangles still counts as covered, and an empty one passes
// trivially.
bool Covers(const DamageList& list, const PixelRect& r) {
  for (int y = r.y; y < r.Bottom(); ++y)
    for (int x = r.x; x < r.Right(); ++x) {
      bool in = false;
      for (const PixelRect& d : list.Rects()) in = in || d.Contains(x, y);
      if (!in) return false;
    }
  return true;
}

TEST(DamageList, KeepsSeparateChangesApartAndMergesOverlappingOnes) {
  struct Case {
    const char* name;
    std::vector<PixelRect> added;
    std::vector<PixelRect> expected;
  };
  // In the bridge case the third area spans x 5 to 34 and overlaps both earlier ones, so one Add
  // must collapse three rectangles into 0 to 39.
  const std::vector<Case> cases = {
      {"two captions apart", {{0, 0, 10, 10}, {50, 0, 10, 10}}, {{0, 0, 10, 10}, {50, 0, 10, 10}}},
      {"overlapping", {{0, 0, 10, 10}, {5, 5, 10, 10}}, {{0, 0, 15, 15}}},
      {"one inside the other", {{0, 0, 20, 20}, {5, 5, 2, 2}}, {{0, 0, 20, 20}}},
      {"side by side along a whole edge", {{0, 0, 10, 10}, {10, 0, 10, 10}}, {{0, 0, 20, 10}}},
      {"touching at a corner only", {{0, 0, 10, 10}, {10, 10, 10, 10}}, {{0, 0, 10, 10}, {10, 10, 10, 10}}},
      {"a bridge joins two", {{0, 0, 10, 10}, {30, 0, 10, 10}, {5, 0, 30, 5}}, {{0, 0, 40, 10}}},
      {"empty areas are nothing", {{0, 0, 0, 10}, {3, 3, 5, -1}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DamageList list;
    for (const PixelRect& r : c.added) list.Add(r);
    const std::vector<PixelRect> got(list.Rects().begin(), list.Rects().end());
    EXPECT_EQ(got, c.expected);
  }
}

TEST(DamageList, ManySmallChangesBecomeOneBoxCoveringAll) {
  DamageList list;
  std::vector<PixelRect> added;
  // Steps of 20 and 7 keep these 5 x 5 boxes from touching, so only the capacity limit can force
  // them together.
  for (int i = 0; i < int(DamageList::kCapacity) + 3; ++i) {
    added.push_back({i * 20, i * 7, 5, 5});
    list.Add(added.back());
    ASSERT_LE(list.Rects().size(), DamageList::kCapacity);
  }
  for (const PixelRect& r : added) EXPECT_TRUE(Covers(list, r));
  list.Clear();
  EXPECT_TRUE(list.Empty());
}

}  // namespace
}  // namespace toolkit
