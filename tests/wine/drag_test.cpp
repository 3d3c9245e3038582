// Drags of orvane.exe under Wine, on an X server of the test's own, with no window manager and
// under openbox: quick ones while the program is idle, and drags made while a release keeps it
// busy, whose press the program sees only once the release's loops are done, by when the
// pointer has travelled and the button is up again. Each moves the window by the pointer's
// travel from the press to that button's release, and nothing of the move outlives the
// button: the window stays put when the pointer goes on, and the keyboard reaches the program
// afterwards.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "e2e/support/private_display.h"
#include "e2e/support/window_manager.h"
#include "wine/wine_app.h"

namespace wine {
namespace {

namespace layout = e2e::layout;

struct Desktop {
  const char* name;
  const e2e::ManagerSpec* manager;  // null: none
};
void PrintTo(const Desktop& d, std::ostream* out) { *out << d.name; }

std::string Where(const std::optional<e2e::Geometry>& g) {
  return g ? std::to_string(g->x) + "," + std::to_string(g->y) : std::string("(nowhere)");
}

struct Drag {
  const char* name;
  int button;     // X's numbering: 1 left, 2 middle, 3 right
  int direction;  // up-left or down-right
  bool during_release;
};

// One drag, on a display of its own, with the program started afresh: a move left over from
// one row must not decide the next.
void DragOnce(const e2e::ManagerSpec* spec, const Drag& c) {
  e2e::PrivateDisplay server;
  ASSERT_TRUE(server.Ok()) << "cannot start a private Xvfb";
  e2e::WindowManager manager;
  if (spec != nullptr) {
    if (const auto started = manager.Start(server.Display(), *spec); !started)
      GTEST_SKIP() << spec->name << " cannot run here: " << started.message();
  }
  WineApp app(server.Display());
  ASSERT_TRUE(app.Start());
  if (spec != nullptr) {
    ASSERT_TRUE(e2e::PollUntil([&] { return app.X().IsManaged(app.Window()); }, 10s, 50ms))
        << spec->name << " did not take the window on";
  }
  const auto before = app.Position();
  ASSERT_TRUE(before);
  if (c.during_release) {
    ASSERT_TRUE(app.ClickAt(layout::kReleaseButton.CentreX(), layout::kReleaseButton.CentreY()));
    ASSERT_TRUE(app.WaitForImage(ProgressShown, 10s)) << "the release did not start";
  }
  // Odd steps, sent as fast as the tools go: during a release the whole drag waits in the
  // queue behind it; idle, the button is let go a few milliseconds after the press is taken.
  // A travel halved, doubled or cut short on the way would show.
  constexpr int kSteps = 5;
  const int dx = 23 * c.direction, dy = 17 * c.direction;
  ASSERT_TRUE(app.MoveTo(layout::kBareX, layout::kBareY));
  ASSERT_TRUE(app.X().ButtonDown(c.button));
  for (int s = 0; s < kSteps; ++s) ASSERT_TRUE(app.X().MovePointerBy(dx, dy));
  ASSERT_TRUE(app.X().ButtonUp(c.button));
  if (c.during_release) {
    const auto after_drag = app.Capture();
    ASSERT_TRUE(after_drag);
    ASSERT_TRUE(ProgressShown(*after_drag)) << "the release was over before the drag: this row drags an idle window";
    ASSERT_TRUE(app.WaitForImage([](const e2e::Image& i) { return !ProgressShown(i); }, 60s))
        << "the release never finished, or the window cannot be read back (at " << Where(app.Position()) << ")";
  }

  const int want_x = before->x + kSteps * dx, want_y = before->y + kSteps * dy;
  std::optional<e2e::Geometry> end;
  const bool there = e2e::PollUntil(
      [&] {
        end = app.Position();
        return end && end->x == want_x && end->y == want_y;
      },
      3s, 20ms);
  ASSERT_TRUE(end);
  EXPECT_TRUE(there) << "moved by " << end->x - before->x << "," << end->y - before->y << ", want " << kSteps * dx
                     << "," << kSteps * dy;
  // The move is over: the pointer goes on, in steps, without the window.
  ASSERT_TRUE(app.X().MovePointerBy(-90 * c.direction, 70));
  ASSERT_TRUE(app.X().MovePointerBy(40, -50 * c.direction));
  EXPECT_FALSE(e2e::PollUntil(
      [&] {
        const auto g = app.Position();
        return !g || g->x != end->x || g->y != end->y;
      },
      500ms, 20ms))
      << "the window went on following the pointer after the release";
  // Nothing of the move holds the keyboard or the pointer any more: Alt+X ends the program.
  ASSERT_TRUE(app.MoveTo(layout::kBareX, layout::kBareY));
  ASSERT_TRUE(app.X().Key("alt+x"));
  const auto status = app.Process().WaitExit(10s);
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "Alt+X did not end the program: " << e2e::DescribeStatus(status);
}

class WineDrag : public testing::TestWithParam<Desktop> {};

TEST_P(WineDrag, MovesByThePointersTravelAndEndsAtTheReleaseIdleOrBusy) {
  const e2e::ManagerSpec* spec = GetParam().manager;
  if (spec != nullptr) {
    if (const std::string missing = e2e::WindowManager::Missing(*spec); !missing.empty())
      GTEST_SKIP() << spec->name << " is not installed (no " << missing << "; Debian: " << spec->package << ")";
  }
  for (const Drag& c : {Drag{"left button, idle", 1, -1, false}, Drag{"left button, during a release", 1, -1, true},
                        Drag{"right button, during a release", 3, 1, true},
                        Drag{"middle button, during a release", 2, -1, true}}) {
    SCOPED_TRACE(c.name);
    DragOnce(spec, c);
  }
}

INSTANTIATE_TEST_SUITE_P(Managers, WineDrag,
                         testing::Values(Desktop{"none", nullptr}, Desktop{"openbox", &e2e::kOpenbox}),
                         [](const testing::TestParamInfo<Desktop>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace wine
