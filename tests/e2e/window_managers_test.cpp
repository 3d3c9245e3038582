// The real window under the window managers people run, each on an X server of its own:
// openbox, xfwm4 with xfce4-panel, mutter in X11 mode and kwin_x11. A drag by the bare
// surface, with the left or the right button, moves the window by the pointer's exact travel
// and ends at the release, whether the program is idle or busy with a release (the press
// then waits in the queue until the release's loops are done); afterwards the keyboard still
// reaches the program. A manager that is not installed, or cannot start here, is skipped
// with the reason.
#include <gtest/gtest.h>

#include <string>

#include "e2e/support/orvane_app.h"
#include "e2e/support/private_display.h"
#include "e2e/support/window_manager.h"

namespace e2e {
namespace {

class UnderAWindowManager : public testing::TestWithParam<const ManagerSpec*> {};

bool ReleaseRunning(const Image& i) { return CountColour(i, layout::kProgressTitle, colours::kText) > 0; }
bool ReleaseReported(const Image& i) {
  return !ReleaseRunning(i) && CountColour(i, layout::kReport, colours::kReportText) > 40;
}

TEST_P(UnderAWindowManager, DragsMoveByThePointersTravelAndEndAtTheReleaseIdleOrBusy) {
  const ManagerSpec& spec = *GetParam();
  if (const std::string missing = WindowManager::Missing(spec); !missing.empty()) {
    GTEST_SKIP() << spec.name << " is not installed (no " << missing << "; Debian: " << spec.package << ")";
  }
  PrivateDisplay server("1280x1024x24");
  ASSERT_TRUE(server.Ok()) << "cannot start a private Xvfb";
  WindowManager manager;
  if (const auto started = manager.Start(server.Display(), spec); !started) {
    GTEST_SKIP() << spec.name << " cannot run here: " << started.message();
  }
  OrvaneApp app;
  ASSERT_TRUE(app.Start({.display = server.Display(), .path_prefix = {}}));
  ASSERT_TRUE(PollUntil([&] { return app.X().IsManaged(app.Window()); }, 10s, 50ms))
      << spec.name << " did not take the window on";

  const struct {
    const char* name;
    int button;
    bool during_release;
    int direction;  // up-left or back down-right, so that no drag meets the screen's edge
  } cases[] = {
      {"left button, idle", 1, false, -1},
      {"right button, idle", 3, false, 1},
      {"left button, during a release", 1, true, -1},
      {"right button, during a release", 3, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(spec.name) + ", " + c.name);
    const auto before = app.Position();
    ASSERT_TRUE(before);
    if (c.during_release) {
      ASSERT_TRUE(app.ClickAt(layout::kReleaseButton.CentreX(), layout::kReleaseButton.CentreY()));
      ASSERT_TRUE(app.WaitForImage(ReleaseRunning, 10s)) << "the release did not start";
    }
    // Odd steps: a travel halved, doubled or cut short on the way would show.
    constexpr int kSteps = 5;
    const int dx = 23 * c.direction, dy = 17 * c.direction;
    const Geometry target{before->x + kSteps * dx, before->y + kSteps * dy, 0, 0};
    const auto at_target = [&] {
      const auto g = app.Position();
      return g && g->x == target.x && g->y == target.y;
    };
    ASSERT_TRUE(app.MoveTo(layout::kBareX, layout::kBareY));
    ASSERT_TRUE(app.Press(c.button));
    for (int s = 0; s < kSteps; ++s) app.X().MovePointerBy(dx, dy);
    if (!c.during_release) {
      EXPECT_TRUE(PollUntil(at_target, 3s, 20ms)) << "while held";
    }
    ASSERT_TRUE(app.Release(c.button));
    if (c.during_release) {
      EXPECT_TRUE(app.WaitForImage(ReleaseReported, 60s)) << "the release did not end with its report";
    }
    EXPECT_TRUE(PollUntil(at_target, 3s, 20ms)) << "after the release";
    const auto released = app.Position();
    ASSERT_TRUE(released);
    EXPECT_EQ(released->x - before->x, kSteps * dx);
    EXPECT_EQ(released->y - before->y, kSteps * dy);
    // The move is over: the pointer goes on without the window.
    ASSERT_TRUE(app.X().MovePointerBy(-90 * c.direction, 70));
    ASSERT_TRUE(app.X().MovePointerBy(40, -50 * c.direction));
    EXPECT_FALSE(PollUntil(
        [&] {
          const auto g = app.Position();
          return !g || g->x != released->x || g->y != released->y;
        },
        500ms, 20ms))
        << "the window went on following the pointer after the release";
  }
  // Nothing of a move holds the keyboard or the pointer any more: Alt+X ends the program.
  ASSERT_TRUE(app.Keys("alt+x"));
  EXPECT_TRUE(ExitedWith(app.WaitExit(10s), 0)) << "Alt+X did not end the program";
}

INSTANTIATE_TEST_SUITE_P(Managers, UnderAWindowManager, testing::Values(&kOpenbox, &kXfwm4, &kMutter, &kKwin),
                         [](const testing::TestParamInfo<const ManagerSpec*>& param) {
                           std::string name = param.param->name;
                           std::erase(name, '_');  // gtest names are letters and digits
                           return name;
                         });

}  // namespace
}  // namespace e2e
