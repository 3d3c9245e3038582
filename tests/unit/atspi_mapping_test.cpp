// What the AT-SPI bridge makes of the tree's nodes, without a bus: boxes in each of AT-SPI's
// coordinate kinds at every scale, one object path per node, and the state words.
#include <gtest/gtest.h>

#include "toolkit/backends/x11/atspi_objects.h"

namespace {

using toolkit::AccessibleNode;
using toolkit::AccessibleRole;
using toolkit::AtspiBridge;
using toolkit::PixelRect;
using toolkit::Point;

TEST(AtspiMapping, BoxesAreTheWindowsPixelsBlownUpAndPlacedAtEveryScale) {
  AccessibleNode label;
  label.role = AccessibleRole::Label;
  label.bounds = {48, 56, 185, 17};
  label.window = 7;
  AccessibleNode frame;
  frame.role = AccessibleRole::Frame;
  frame.bounds = {0, 0, 381, 297};
  frame.window = 7;
  for (int scale = 1; scale <= 4; ++scale) {
    SCOPED_TRACE(scale);
    toolkit::AtspiScreen screen;
    screen.window_origin = [](toolkit::WindowId w) { return w == 7 ? Point{100, 40} : Point{}; };
    screen.scale = [scale] { return scale; };
    const PixelRect in_window{48 * scale, 56 * scale, 185 * scale, 17 * scale};
    EXPECT_EQ(toolkit::AtspiExtents(screen, label, 0), in_window.Offset(100, 40));  // the screen's
    EXPECT_EQ(toolkit::AtspiExtents(screen, label, 1), in_window);                  // the window's
    EXPECT_EQ(toolkit::AtspiExtents(screen, label, 2), in_window);                  // its frame's
    // A frame's parent is the desktop: its box there is its place on the screen.
    EXPECT_EQ(toolkit::AtspiExtents(screen, frame, 2), (PixelRect{100, 40, 381 * scale, 297 * scale}));
  }
}

TEST(AtspiMapping, EachNodeHasOnePathAndOtherPathsNameNone) {
  const struct {
    const char* path;
    std::int64_t id;
  } cases[] = {
      {"/org/a11y/atspi/accessible/root", 0},
      {"/org/a11y/atspi/accessible/1", 1},
      {"/org/a11y/atspi/accessible/4294967295", 4294967295},
      {"/org/a11y/atspi/accessible/01", -1},  // another name of node 1
      {"/org/a11y/atspi/accessible/0", -1},
      {"/org/a11y/atspi/accessible/4294967296", -1},
      {"/org/a11y/atspi/accessible/", -1},
      {"/org/a11y/atspi/accessible/12a", -1},
      {"/org/a11y/atspi/accessible/-1", -1},
      {"/org/a11y/atspi/accessible", -1},
      {"/org/a11y/atspi/cache", -1},
      {"/", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(AtspiBridge::IdOfPath(c.path), c.id) << c.path;
  EXPECT_EQ(AtspiBridge::IdOfPath(AtspiBridge::PathOf(42).c_str()), 42);
}

TEST(AtspiMapping, StatesLandInAtspisBits) {
  namespace s = toolkit::accessible_state;
  std::uint32_t words[2];
  toolkit::AtspiStates(s::kVisible | s::kShowing | s::kEnabled | s::kFocusable | s::kFocused | s::kActive, words);
  // ACTIVE 1, ENABLED 8, FOCUSABLE 11, FOCUSED 12, SENSITIVE 24, SHOWING 25, VISIBLE 30.
  EXPECT_EQ(words[0], (1u << 1) | (1u << 8) | (1u << 11) | (1u << 12) | (1u << 24) | (1u << 25) | (1u << 30));
  EXPECT_EQ(words[1], 0u);
  toolkit::AtspiStates(s::kEnabled, words);
  EXPECT_EQ(words[0], (1u << 8) | (1u << 24)) << "a hidden control is neither visible nor showing";
}

}  // namespace
