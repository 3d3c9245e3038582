// The main window on a dense screen: the program composes at its own size and the display
// shows each of its pixels as a 2 x 2 block. Whatever happens, the screen at 2x is the 1x
// screen blown up; the pointer reaches the same controls at doubled positions; the window
// opens centred at its doubled size and moves by exactly the pointer's travel.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/main_window.h"
#include "toolkit/application.h"

namespace {

using testing_support::MainWindow;
using toolkit::Point;

constexpr int kScale = 2;

// The first pixel where the 2x screen is not the 1x screen blown up; empty when there is none.
std::string FirstDifference(const toolkit::Bitmap& at1, const toolkit::Bitmap& at2) {
  if (at1.width * kScale != at2.width || at1.height * kScale != at2.height) {
    return "size " + std::to_string(at2.width) + "x" + std::to_string(at2.height);
  }
  for (int y = 0; y < at2.height; ++y)
    for (int x = 0; x < at2.width; ++x)
      if (at2.At(x, y) != at1.At(x / kScale, y / kScale)) {
        return "pixel " + std::to_string(x) + "," + std::to_string(y);
      }
  return {};
}

// What the window went through, step by step, on a screen of one scale.
struct Seen {
  std::vector<toolkit::Bitmap> composed, screen;
  std::size_t blocks_committed = 0;
};

Seen RunTheWindow(int n) {
  // One application at a time: the toolkit has one current application.
  MainWindow w(n);
  frmMain& f = w.Start();
  const Point release = MainWindow::Centre(f.cmd(1));
  const Point link = MainWindow::Centre(f.lbl(11));
  const std::function<void()> steps[] = {
      [] {},                          // the first frame
      [&] { w.h.Run(3000); },         // three ticks
      [&] { w.MoveTo({release.x * n, release.y * n}); },  // hover over the release button
      [&] {
        // Pressed on the block's last screen pixel; the release and its report.
        w.Click({release.x * n + n - 1, release.y * n + n - 1});
        w.h.Run(2500);
      },
      [&] { w.MoveTo({link.x * n, link.y * n}); },  // hover over a link
  };
  Seen seen;
  for (const auto& step : steps) {
    step();
    const auto& shown = w.h.display.Window(f.Window());
    seen.composed.push_back(shown.pixels);
    seen.screen.push_back(shown.screen_pixels);
  }
  seen.blocks_committed = w.system.blocks_committed;
  return seen;
}

TEST(ScaledWindow, TheScreenAt2xIsThe1xScreenBlownUpWhateverHappens) {
  const Seen one = RunTheWindow(1);
  const Seen two = RunTheWindow(kScale);
  const char* steps[] = {"first frame", "three ticks", "hover over the release button",
                         "the release and its report", "hover over a link"};
  ASSERT_EQ(two.screen.size(), std::size(steps));
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(two.composed[i].pixels, one.composed[i].pixels) << steps[i] << ": composed differently at 2x";
    EXPECT_EQ(FirstDifference(one.screen[i], two.screen[i]), "") << steps[i];
  }
  // The steps did something: the hover changed the button, the release ran.
  EXPECT_NE(one.screen[2].pixels, one.screen[1].pixels) << "the hover did not reach the button";
  EXPECT_GT(one.blocks_committed, 0u) << "the click did not reach the release button";
  EXPECT_EQ(two.blocks_committed, one.blocks_committed);
}

TEST(ScaledWindow, OpensCentredAtItsScaledSizeAndShapedByTheScaledRegion) {
  MainWindow w(kScale);
  w.Start();
  const auto& shown = w.h.display.Window(w.form->Window());
  EXPECT_EQ(shown.size, (toolkit::PixelSize{381, 297})) << "the window's own size";
  EXPECT_EQ(w.h.display.ScreenSize(w.form->Window()), (toolkit::PixelSize{762, 594}));
  // The 2048 x 1536 screen, less the window, halved.
  EXPECT_EQ(w.form->ScreenPosition(), (Point{643, 471}));
  const Point at = w.form->ScreenPosition();
  const struct {
    Point offset;  // screen pixels from the window's top-left
    bool ours;
  } cases[] = {
      {{380, 300}, true},   {{0, 300}, true},    {{759, 300}, true},  {{760, 300}, false},
      {{761, 300}, false},  {{380, 591}, true},  {{380, 592}, false}, {{0, 0}, false},  // rounded corner
      {{759, 591}, false},  {{20, 20}, true},
  };
  for (const auto& c : cases) {
    const Point p{at.x + c.offset.x, at.y + c.offset.y};
    EXPECT_EQ(w.h.display.WindowAt(p) != 0, c.ours) << c.offset.x << "," << c.offset.y;
    EXPECT_EQ(w.h.app.WindowFromPoint(p) != 0, c.ours) << c.offset.x << "," << c.offset.y;
  }
}

TEST(ScaledWindow, ThePointerFindsEachControlAtItsDoubledPosition) {
  MainWindow w(kScale);
  frmMain& f = w.Start();
  const Point at = f.ScreenPosition();
  for (int i = 0; i < 2; ++i) {
    const toolkit::PixelRect b = f.cmd(i).PixelBounds();
    const auto handle_at = [&](int x, int y) { return w.h.app.WindowFromPoint({at.x + x, at.y + y}); };
    // Every screen pixel of the button's first and last blocks is the button's; the one
    // before the first and after the last are not.
    for (int d = 0; d < kScale; ++d) {
      EXPECT_EQ(handle_at(b.x * kScale + d, b.y * kScale + d), f.cmd(i).hWnd()) << i;
      EXPECT_EQ(handle_at(b.Right() * kScale - 1 - d, b.Bottom() * kScale - 1 - d), f.cmd(i).hWnd()) << i;
    }
    EXPECT_NE(handle_at(b.x * kScale - 1, b.y * kScale), f.cmd(i).hWnd()) << i;
    EXPECT_NE(handle_at(b.Right() * kScale, b.y * kScale), f.cmd(i).hWnd()) << i;
  }
}

TEST(ScaledWindow, ADragMovesTheWindowByThePointersTravelInScreenPixels) {
  MainWindow w(kScale);
  frmMain& f = w.Start();
  const Point before = f.ScreenPosition();
  // The title band, away from the close button.
  w.MoveTo({200 * kScale, 12 * kScale});
  w.h.display.PressButton(toolkit::kLeftButton);
  w.h.app.DoEvents();
  ASSERT_EQ(w.h.display.Window(f.Window()).moves_begun, 1);
  // An odd travel: a move that halved or doubled it somewhere would be off.
  w.h.display.MovePointer({before.x + 200 * kScale + 37, before.y + 12 * kScale - 23});
  w.h.display.ReleaseButton(toolkit::kLeftButton);
  w.h.app.DoEvents();
  EXPECT_EQ(f.ScreenPosition(), (Point{before.x + 37, before.y - 23}));
}

}  // namespace
