// The real window when the screen's layout changes under it, with no window manager to step
// in: a monitor taken away and the screen made smaller, as xrandr does when a display is
// unplugged. A window that no monitor shows any more is placed again as at start; one still
// within reach stays where it is.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "e2e/support/orvane_app.h"
#include "e2e/support/private_display.h"

namespace e2e {
namespace {

TEST(X11Layout, AWindowLeftOffEveryMonitorIsPlacedAgainAndOneWithinReachStays) {
  const struct {
    const char* name;
    const char* new_screen;  // xrandr --fb
    int x, y;                // where the window ends up
  } cases[] = {
      // The screen 800 wide: no column of the window is left on it.
      {"the screen shrinks from under the window", "800x1200", (800 - layout::kWidth) / 2, (1200 - layout::kHeight) / 2},
      // 1200 wide: the window's left part, title band and all, is still on the screen.
      {"part of the title band is still shown", "1200x1200", 1009, 451},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateDisplay server("1600x1200x24");
    ASSERT_TRUE(server.Ok()) << "cannot start a private Xvfb";
    const XSession x(server.Display());
    // A monitor of its own on the right half, primary: the window opens centred on it.
    ASSERT_TRUE(x.Run({"xrandr", "--setmonitor", "*R", "800/200x1200/300+800+0", "none"}).Ok());
    OrvaneApp app;
    ASSERT_TRUE(app.Start({.display = server.Display(), .path_prefix = {}}));
    const auto before = app.Position();
    ASSERT_TRUE(before);
    ASSERT_EQ(before->x, 1009);
    ASSERT_EQ(before->y, 451);

    ASSERT_TRUE(x.Run({"xrandr", "--delmonitor", "R"}).Ok());
    // xrandr turns the output off (it no longer fits) and fails for it, but the screen is
    // resized all the same.
    x.Run({"xrandr", "--fb", c.new_screen}, true);
    const auto at = [&] {
      const auto g = app.Position();
      return g && g->x == c.x && g->y == c.y;
    };
    EXPECT_TRUE(PollUntil(at, 5s, 20ms)) << "the window stayed at " << app.Position()->x << "," << app.Position()->y;
    // And it stays there: nothing moves it again on a later notification.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(at());
    if (c.x != 1009) {
      // Where the pointer can reach it, it is whole and working: its frame drawn at once.
      EXPECT_TRUE(app.WaitForImage([](const Image& i) { return i.At(0, 100) == colours::kOutline; }, 5s));
    }
    EXPECT_TRUE(app.Running());
  }
}

}  // namespace
}  // namespace e2e
