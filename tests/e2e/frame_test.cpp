// The window's own frame on the real X server: the rounded shape, the outline, title band,
// caption and close button, dragging by the bare surface with and without a window manager.
// Closing is in buttons_test.cpp, beside the exit button's ways of ending the program.
#include <gtest/gtest.h>

#include <cstdlib>

#include "e2e/support/display_keeper.h"
#include "e2e/support/orvane_app.h"
#include "e2e/support/window_manager.h"

namespace e2e {
namespace {

// The frame strip's cool grey: green up to three levels and blue one to eight above red,
// which neither the plain light surface nor the bluer inner frame lines are.
bool IsStripGrey(Rgb c) {
  return c.g - c.r >= 0 && c.g - c.r <= 3 && c.b - c.r >= 1 && c.b - c.r <= 8 && c.r >= 160;
}

TEST(X11Frame, TheCornersAreCutAwayAndShowTheScreenBehind) {
  // The screen before the window is on it (xwd leaves the pointer out).
  const DisplayKeeper keeper(DefaultDisplay());
  ASSERT_TRUE(keeper.Connected());
  const XSession x(DefaultDisplay());
  const auto behind = x.CaptureRoot();
  ASSERT_TRUE(behind);

  OrvaneApp app;
  ASSERT_TRUE(app.Start());
  const auto g = app.Position();
  ASSERT_TRUE(g);
  const auto screen = x.CaptureRoot();
  ASSERT_TRUE(screen);
  auto shown = [&](int wx, int wy) { return screen->At(g->x + wx, g->y + wy); };
  auto under = [&](int wx, int wy) { return behind->At(g->x + wx, g->y + wy); };

  // The rounded region leaves the corner pixels and the last column and row to the screen.
  const std::pair<int, int> cut[] = {{0, 0}, {1, 0}, {0, 1}, {379, 0}, {0, 295}, {379, 295},
                                     {380, 0}, {380, 150}, {380, 296}, {200, 296}, {0, 296}};
  for (const auto& [wx, wy] : cut) {
    EXPECT_EQ(shown(wx, wy), under(wx, wy)) << "window pixel (" << wx << ", " << wy << ")";
  }
  // Just inside, the window's own outline is what shows.
  const std::pair<int, int> kept[] = {{5, 0}, {0, 5}, {374, 0}, {379, 5}, {5, 295}, {379, 290}};
  for (const auto& [wx, wy] : kept) {
    EXPECT_EQ(shown(wx, wy), colours::kOutline) << "window pixel (" << wx << ", " << wy << ")";
  }
}

TEST(X11Frame, OutlineTitleBandCaptionIconAndCloseButtonStandWhereTheyBelong) {
  OrvaneApp app;
  ASSERT_TRUE(app.Start());
  const auto image = app.Capture();
  ASSERT_TRUE(image);
  const Image& i = *image;

  for (int y = 5; y <= 290; ++y) {
    ASSERT_EQ(i.At(0, y), colours::kOutline) << "left outline, row " << y;
    ASSERT_EQ(i.At(379, y), colours::kOutline) << "right outline, row " << y;
  }
  for (int x = 5; x <= 374; ++x) {
    ASSERT_EQ(i.At(x, 0), colours::kOutline) << "top outline, column " << x;
    ASSERT_EQ(i.At(x, 295), colours::kOutline) << "bottom outline, column " << x;
  }

  // Title band rows 2 to 24, between the caption and the close button, and not beyond.
  for (int x = 180; x <= 320; ++x) {
    for (int y = 2; y <= 24; ++y) ASSERT_TRUE(IsStripGrey(i.At(x, y))) << i.At(x, y) << " at " << x << "," << y;
    EXPECT_FALSE(IsStripGrey(i.At(x, 1))) << "row 1, column " << x;
    EXPECT_FALSE(IsStripGrey(i.At(x, 26))) << "row 26, column " << x;
  }
  // The strip is stretched over the full width: its bright middle left of its deep valley.
  const Rgb peak = i.At(190, 12), valley = i.At(290, 12);
  EXPECT_GT(peak.r, valley.r + 50) << peak << " at the middle, " << valley << " three quarters in";

  EXPECT_GT(CountColour(i, layout::kCaption, colours::kOutline), 50) << "no caption in the title band";
  EXPECT_EQ(CountColour(i, {180, 2, 140, 23}, colours::kOutline), 0) << "caption text beyond its place";
  EXPECT_GT(CountPixels(i, layout::kIcon, [](Rgb c) { return c.g > c.r + 30 && c.g > c.b + 30; }), 10)
      << "no green memory module of the icon at the top left";

  // The close button's normal row, with the light bracket round it.
  const Rect close = layout::kCloseButton;
  EXPECT_EQ(i.At(close.x, 9), (Rgb{66, 72, 77})) << "left edge";
  EXPECT_EQ(i.At(close.Right(), 9), (Rgb{61, 65, 70})) << "right edge";
  EXPECT_EQ(i.At(close.x + 5, 10), (Rgb{70, 76, 81})) << "dark slate body";
  EXPECT_EQ(i.At(close.x + 5, close.y), (Rgb{198, 198, 198})) << "top line of the highlight, row 2";
  EXPECT_EQ(i.At(close.x + 5, close.Bottom()), (Rgb{61, 65, 70})) << "bottom edge, row 16";
  EXPECT_EQ(i.At(close.x + 5, close.y - 1), colours::kBackground) << "row 1, above the button";
  const Rgb glyph = i.At(close.x + 20, 8);
  EXPECT_TRUE(glyph.r > 220 && glyph.r == glyph.g && glyph.g == glyph.b) << "white X, found " << glyph;
  for (int y = 2; y <= 15; ++y) {
    EXPECT_EQ(i.At(close.x - 1, y), colours::kBackground) << "bracket left of the button, row " << y;
    EXPECT_EQ(i.At(close.Right() + 1, y), colours::kBackground) << "bracket right of the button, row " << y;
  }
  EXPECT_EQ(i.At(close.CentreX(), 17), colours::kBackground) << "bracket below the button";
}

bool CloseButtonNormal(const Image& i) {
  return i.At(layout::kCloseButton.x, 9) == Rgb{66, 72, 77} &&
         i.At(layout::kCloseButton.x + 5, 10) == Rgb{70, 76, 81};
}
bool CloseButtonHover(const Image& i) {
  const Rgb body = i.At(layout::kCloseButton.x + 5, 10);
  return i.At(layout::kCloseButton.x, 9) == Rgb{139, 48, 25} && body.r > 180 && body.g < 130 && body.b < 100;
}
bool CloseButtonPressed(const Image& i) {
  const Rgb edge = i.At(layout::kCloseButton.x, 9);
  const Rgb body = i.At(layout::kCloseButton.x + 5, 10);
  return (edge == Rgb{107, 12, 0} || edge == Rgb{91, 8, 0}) && body.r > 140 && body.g < 80;
}

TEST(X11Frame, TheCloseButtonFollowsThePointerAndAPressReleasedElsewhereDoesNotClose) {
  OrvaneApp app;
  ASSERT_TRUE(app.Start());
  const Rect close = layout::kCloseButton;
  ASSERT_TRUE(app.MoveTo(close.CentreX(), close.CentreY()));
  EXPECT_TRUE(app.WaitForImage(CloseButtonHover, 5s)) << "no red-orange hover row under the pointer";
  ASSERT_TRUE(app.MoveTo(layout::kBareX, layout::kBareY));
  EXPECT_TRUE(app.WaitForImage(CloseButtonNormal, 5s)) << "the hover row stayed after the pointer left";

  ASSERT_TRUE(app.MoveTo(close.CentreX(), close.CentreY()));
  ASSERT_TRUE(app.Press(1));
  EXPECT_TRUE(app.WaitForImage(CloseButtonPressed, 5s)) << "no pressed row while the button is down";
  ASSERT_TRUE(app.MoveTo(layout::kBareX, layout::kBareY));
  ASSERT_TRUE(app.Release(1));
  EXPECT_TRUE(app.WaitForImage(CloseButtonNormal, 5s)) << "the button did not return to its normal row";
  EXPECT_FALSE(app.WaitExit(500ms)) << "a press released off the close button closed the window";
}

// Holds `button` down at a window point, moves the pointer by (dx, dy) in steps as a hand
// does, and lets go; the window's position before and after.
struct DragResult {
  Geometry before, during, after;
};
testing::AssertionResult Drag(OrvaneApp& app, int wx, int wy, int button, int dx, int dy,
                              DragResult& result) {
  const auto before = app.Position();
  if (!before) return testing::AssertionFailure() << "no window geometry";
  result.before = *before;
  if (!app.MoveTo(wx, wy) || !app.Press(button)) return testing::AssertionFailure() << "xdotool failed";
  constexpr int kSteps = 5;
  for (int s = 0; s < kSteps; ++s) app.X().MovePointerBy(dx / kSteps, dy / kSteps);
  // A move follows the pointer when the window system gets to it; give it the time to.
  PollUntil(
      [&] {
        const auto g = app.Position();
        return g && g->x == before->x + dx && g->y == before->y + dy;
      },
      1500ms, 20ms);
  result.during = app.Position().value_or(Geometry{});
  app.Release(button);
  // After the release nothing may move it further: watch for a while whether anything does.
  PollUntil(
      [&] {
        const auto g = app.Position();
        return !g || g->x != result.during.x || g->y != result.during.y;
      },
      300ms, 20ms);
  result.after = app.Position().value_or(Geometry{});
  return testing::AssertionSuccess();
}

struct DragCase {
  const char* name;
  int button;
  bool window_manager;
  // Started from a Wayland session onto a plain X server (a nested one, say): the session's
  // variable must not take the move away from a server with no manager to do it.
  bool wayland_session = false;
};

TEST(X11Frame, PressingAnyButtonOnTheBareSurfaceDragsTheWindowByThePointersTravel) {
  const DragCase cases[] = {
      {"left button, no window manager", 1, false},
      {"right button, no window manager", 3, false},
      {"left button, openbox", 1, true},
      {"right button, openbox", 3, true},
      {"left button, no window manager, from a Wayland session", 1, false, true},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DisplayKeeper keeper(DefaultDisplay());
    ASSERT_TRUE(keeper.Connected());
    WindowManager manager;
    if (c.window_manager) {
      ASSERT_TRUE(manager.Start(DefaultDisplay()));
    }
    OrvaneApp app;
    StartOptions options;
    if (c.wayland_session) options.more_environment = {"WAYLAND_DISPLAY=wayland-0"};
    ASSERT_TRUE(app.Start(options));
    if (c.window_manager) {
      ASSERT_TRUE(PollUntil([&] { return app.X().IsManaged(app.Window()); }, 10s, 50ms))
          << "openbox did not take the window on";
    }
    constexpr int kDx = -120, kDy = -80;
    DragResult r;
    ASSERT_TRUE(Drag(app, layout::kBareX, layout::kBareY, c.button, kDx, kDy, r));
    EXPECT_EQ(r.during.x - r.before.x, kDx) << "while held";
    EXPECT_EQ(r.during.y - r.before.y, kDy) << "while held";
    EXPECT_EQ(r.after.x - r.before.x, kDx) << "after the release";
    EXPECT_EQ(r.after.y - r.before.y, kDy) << "after the release";
    EXPECT_TRUE(app.Running());
  }
}

struct Spot {
  const char* name;
  int x, y;
};

TEST(X11Frame, PressingOnAControlDoesNotDragTheWindow) {
  // Each press is let go away from the control it began on, so nothing is clicked.
  const Spot spots[] = {
      {"physical memory label", layout::kTextLine[0].x + 10, layout::kTextLine[0].CentreY()},
      {"virtual memory meter", layout::kMeter[1].CentreX(), layout::kMeter[1].CentreY()},
      {"release button", layout::kReleaseButton.CentreX(), layout::kReleaseButton.CentreY()},
      {"contact line", layout::kContactLine.CentreX(), layout::kContactLine.CentreY()},
      {"separator image", layout::kSeparator.CentreX(), layout::kSeparator.y},
      {"icon", layout::kIcon.CentreX(), layout::kIcon.CentreY()},
      {"close button", layout::kCloseButton.CentreX(), layout::kCloseButton.CentreY()},
  };
  OrvaneApp app;
  ASSERT_TRUE(app.Start());
  for (const Spot& s : spots) {
    SCOPED_TRACE(s.name);
    const auto before = app.Position();
    ASSERT_TRUE(before);
    ASSERT_TRUE(app.MoveTo(s.x, s.y));
    ASSERT_TRUE(app.Press(1));
    for (int step = 0; step < 4; ++step) app.X().MovePointerBy(-10, -8);
    const bool moved = PollUntil(
        [&] {
          const auto g = app.Position();
          return !g || g->x != before->x || g->y != before->y;
        },
        300ms, 20ms);
    ASSERT_TRUE(app.Release(1));
    EXPECT_FALSE(moved) << "the window moved";
    ASSERT_TRUE(app.Running()) << "the press ended the program";
  }
}

}  // namespace
}  // namespace e2e
