// The real window under the window managers people run, each on an X server of its own:
// none, openbox, xfwm4 with xfce4-panel, mutter in X11 mode, kwin_x11, awesome (no
// _NET_WM_MOVERESIZE, a title bar around the window), and a stand-in that advertises the
// manager's move and never makes it. A drag by the bare surface, with the left, right or
// middle button, moves the window by the pointer's exact travel and ends at the release:
// whether the program is idle, busy with a release (the press then waits in the queue until
// the release's loops are done), or held to a tenth of a processor with several drags queued
// behind its release. Afterwards the keyboard still reaches the program. The same table, but
// for the slow program's rows, runs once more with a cpu-bound process on every processor the
// test may use. A manager that is
// not installed, or cannot start here, is skipped with the reason. Under a Wayland compositor
// that is also XWayland's window manager (mutter or kwin_wayland nested, as GNOME and Plasma
// on Wayland) the program is one of its X clients and the pointer is the compositor's: it is
// driven on the Xvfb under it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/cpu_group.h"
#include "e2e/support/cpu_load.h"
#include "e2e/support/orvane_app.h"
#include "e2e/support/private_display.h"
#include "e2e/support/proc_status.h"
#include "e2e/support/wayland_desktop.h"
#include "e2e/support/window_manager.h"

namespace e2e {
namespace {

inline const ManagerSpec kNoManager{"none", {}, ""};

struct Run {
  const ManagerSpec* spec;
  bool loaded;
};

void PrintTo(const Run& run, std::ostream* out) { *out << run.spec->name << (run.loaded ? ", loaded" : ""); }

class UnderAWindowManager : public testing::TestWithParam<Run> {};

bool ReleaseRunning(const Image& i) { return CountColour(i, layout::kProgressTitle, colours::kText) > 0; }
bool ReleaseReported(const Image& i) {
  return !ReleaseRunning(i) && CountColour(i, layout::kReport, colours::kReportText) > 40;
}

// Times the program's main thread was switched to since it started: each wake-up is one.
long Wakeups(pid_t pid) {
  long n = 0;
  for (const char* field : {"voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"}) {
    n += std::stol(StatusField(pid, field).value_or("0"));
  }
  return n;
}

// Whether the program's window stands at (x, y) now.
bool WindowAt(const OrvaneApp& app, int x, int y) {
  const auto g = app.Position();
  return g && g->x == x && g->y == y;
}

// Whether the window stays at `at` for half a second.
bool StaysAt(const OrvaneApp& app, Geometry at) {
  return !PollUntil([&] { return !WindowAt(app, at.x, at.y); }, 500ms, 20ms);
}

// The first work area the manager publishes, if it publishes one.
std::optional<Geometry> WorkArea(const XSession& x) {
  const ToolResult r = x.Run({"xprop", "-root", "_NET_WORKAREA"}, true);
  const auto eq = r.out.find(" = ");
  if (!r.Ok() || eq == std::string::npos) return std::nullopt;
  Geometry g;
  if (std::sscanf(r.out.c_str() + eq + 3, "%d, %d, %d, %d", &g.x, &g.y, &g.width, &g.height) != 4) return std::nullopt;
  return g;
}

// The frame's top extent, less its border: the title bar.
int FrameTop(const XSession& x, WindowId w) {
  const ToolResult r = x.Run({"xprop", "-id", std::to_string(w), "_NET_FRAME_EXTENTS"}, true);
  const auto eq = r.out.find(" = ");
  int left = 0, right = 0, top = 0, bottom = 0;
  if (!r.Ok() || eq == std::string::npos ||
      std::sscanf(r.out.c_str() + eq + 3, "%d, %d, %d, %d", &left, &right, &top, &bottom) != 4) {
    return 0;
  }
  return top - left;
}

// kManagerLate: the program is idle, but the manager gets no processor from the press until
// a moment after the pointer has made its travel, so it takes the request up late.
enum class When { kIdle, kManagerLate, kDuringARelease, kQueuedInASlowRelease };

TEST_P(UnderAWindowManager, DragsMoveByThePointersTravelAndEndAtTheReleaseIdleBusyOrSlow) {
  const ManagerSpec& spec = *GetParam().spec;
  if (const std::string missing = WindowManager::Missing(spec); !missing.empty()) {
    GTEST_SKIP() << spec.name << " is not installed (no " << missing << "; Debian: " << spec.package << ")";
  }
  PrivateDisplay server("1280x1024x24");
  ASSERT_TRUE(server.Ok()) << "cannot start a private Xvfb";
  std::optional<CpuLoad> load;
  if (GetParam().loaded) load.emplace();
  WindowManager manager;
  if (spec.stand_in || !spec.commands.empty()) {
    if (const auto started = manager.Start(server.Display(), spec); !started) {
      GTEST_SKIP() << spec.name << " cannot run here: " << started.message();
    }
  }
  OrvaneApp app;
  ASSERT_TRUE(app.Start({.display = server.Display(), .path_prefix = {}}));
  if (spec.stand_in || !spec.commands.empty()) {
    ASSERT_TRUE(PollUntil([&] { return app.X().IsManaged(app.Window()); }, 10s, 50ms))
        << spec.name << " did not take the window on";
  }
  // The program opens centred in the work area: the window itself, not whatever frame its
  // manager put around it. (A panel started beside the manager may publish its strut after
  // the window opened: there the work area the window saw is not known.)
  if (spec.commands.size() <= 1) {
    const auto opened = app.Position();
    ASSERT_TRUE(opened);
    const Geometry area = WorkArea(app.X()).value_or(Geometry{0, 0, 1280, 1024});
    EXPECT_EQ(opened->x, area.x + (area.width - layout::kWidth) / 2) << "not centred";
    // awesome puts its title bar on only after it placed the window, which pushes the window
    // down by the bar's height, and tells no client of it (see the README).
    const int low_by = spec.title_bar_after_placing ? FrameTop(app.X(), app.Window()) : 0;
    EXPECT_EQ(opened->y, area.y + (area.height - layout::kHeight) / 2 + low_by) << "not centred";
  }

  const CpuGroup slow(10);
  const struct {
    const char* name;
    int button;
    When when;
    int direction;  // up-left or back down-right, so that no drag meets the screen's edge
  } cases[] = {
      // First: kwin_x11 puts the pointer back on the point the request named, which it does
      // only while its own idea of the pointer is another, as it is before any drag.
      {"left button, the manager late", 1, When::kManagerLate, -1},
      {"left button, idle", 1, When::kIdle, 1},
      {"right button, idle", 3, When::kIdle, -1},
      {"middle button, idle", 2, When::kIdle, 1},
      {"left button, during a release", 1, When::kDuringARelease, -1},
      {"right button, during a release", 3, When::kDuringARelease, 1},
      {"middle button, during a release", 2, When::kDuringARelease, -1},
      {"left button, three queued in a slow release", 1, When::kQueuedInASlowRelease, 1},
      {"right button, three queued in a slow release", 3, When::kQueuedInASlowRelease, -1},
      {"middle button, three queued in a slow release", 2, When::kQueuedInASlowRelease, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(spec.name) + (GetParam().loaded ? ", loaded, " : ", ") + c.name);
    // Under the load the queued drags would wait for minutes behind a throttled release: the
    // rows with a program slow by itself stand for them.
    if (c.when == When::kQueuedInASlowRelease && GetParam().loaded) continue;
    if (c.when == When::kQueuedInASlowRelease && !slow.Why().empty()) {
      GTEST_SKIP() << "no slow program here: " << slow.Why();
    }
    const auto before = app.Position();
    ASSERT_TRUE(before);
    if (c.when == When::kQueuedInASlowRelease) {
      ASSERT_TRUE(slow.Join(app.Pid()));
    }
    const bool idle = c.when == When::kIdle || c.when == When::kManagerLate;
    if (!idle) {
      // By its access key: under awesome a click on the button starts nothing (not a fault of
      // the drags; see the README).
      ASSERT_TRUE(app.Keys("alt+c"));
      ASSERT_TRUE(app.WaitForImage(ReleaseRunning, 10s)) << "the release did not start";
    }
    // Odd steps: a travel halved, doubled or cut short on the way would show.
    constexpr int kSteps = 5;
    const int drags = c.when == When::kQueuedInASlowRelease ? 3 : 1;
    const int dx = 23 * c.direction, dy = 17 * c.direction;
    const Geometry target{before->x + drags * kSteps * dx, before->y + drags * kSteps * dy, 0, 0};
    const auto at_target = [&] { return WindowAt(app, target.x, target.y); };
    for (int drag = 0; drag < drags; ++drag) {
      // A busy program has not moved the window yet: each drag starts on its bare surface
      // where it still is.
      ASSERT_TRUE(app.MoveTo(layout::kBareX, layout::kBareY));
      if (c.when == When::kManagerLate) {
        // A manager that holds a click until it has seen it (openbox, xfwm4, awesome) holds
        // the pointer too, so the steps are made from the press point, without waiting for
        // each to arrive.
        manager.Pause(true);
        const auto press = app.X().PointerAt();
        ASSERT_TRUE(press);
        ASSERT_TRUE(app.Press(c.button));
        for (int s = 1; s <= kSteps; ++s) {
          const ToolResult moved = app.X().Run(
              {"xdotool", "mousemove", std::to_string(press->first + s * dx), std::to_string(press->second + s * dy)});
          EXPECT_TRUE(moved.Ok()) << moved.out;
        }
        std::this_thread::sleep_for(100ms);
        manager.Pause(false);
      } else {
        ASSERT_TRUE(app.Press(c.button));
        for (int s = 0; s < kSteps; ++s) app.X().MovePointerBy(dx, dy);
      }
      if (idle) {
        // Not yet under mutter when it is late: its move then leaves the window short while the
        // pointer is held still, until the pointer moves or the button is up (the release below
        // is exact). Left to be mended.
        const bool late_mutter = c.when == When::kManagerLate && &spec == &kMutter;
        if (!late_mutter) {
          EXPECT_TRUE(PollUntil(at_target, 3s, 20ms)) << "while held";
        }
        // Held still, the program has nothing to do: it sleeps, whoever carries the move.
        const long woken = Wakeups(app.Pid());
        std::this_thread::sleep_for(500ms);
        EXPECT_LT(Wakeups(app.Pid()) - woken, 25) << "the program kept waking while the button was held";
      }
      ASSERT_TRUE(app.Release(c.button));
    }
    if (!idle) {
      EXPECT_TRUE(app.WaitForImage(ReleaseReported, 120s)) << "the release did not end with its report";
    }
    if (c.when == When::kQueuedInASlowRelease) {
      ASSERT_TRUE(slow.Leave(app.Pid()));
    }
    EXPECT_TRUE(PollUntil(at_target, 3s, 20ms)) << "after the release";
    const auto released = app.Position();
    ASSERT_TRUE(released);
    EXPECT_EQ(released->x - before->x, drags * kSteps * dx);
    EXPECT_EQ(released->y - before->y, drags * kSteps * dy);
    // The move is over: the pointer goes on without the window.
    ASSERT_TRUE(app.X().MovePointerBy(-90 * c.direction, 70));
    ASSERT_TRUE(app.X().MovePointerBy(40, -50 * c.direction));
    EXPECT_TRUE(StaysAt(app, *released))
        << "the window went on following the pointer after the release";
  }
  // Nothing of a move holds the keyboard or the pointer any more: Alt+X ends the program.
  ASSERT_TRUE(app.Keys("alt+x"));
  EXPECT_TRUE(ExitedWith(app.WaitExit(10s), 0)) << "Alt+X did not end the program";
}

// A nested Wayland compositor that is also XWayland's window manager, with the program on its
// XWayland, as GNOME and Plasma on Wayland run it.
struct Nested {
  Compositor compositor;
  const char* name;
  // Whether its window manager puts an X window where the client asks: sway puts a floating
  // window back in the middle of the screen instead, so a drag the program gets to only after
  // it is over cannot move the window there.
  bool places_as_asked;
  // Whether a right or middle drag is the program's own move there (mutter's would not end),
  // which puts the window at the travel on the release and leaves it still while held.
  bool own_moves_but_left;
  bool loaded;
};

void PrintTo(const Nested& nested, std::ostream* out) { *out << nested.name << (nested.loaded ? ", loaded" : ""); }

class OnXWayland : public testing::TestWithParam<Nested> {};

// Each compositor is started once for all its rows: mutter takes up to half a minute,
// kwin_wayland and sway a second. The pointer is the compositor's: it is driven on the Xvfb
// under it, by relative steps (a single jump can leave XWayland's idea of the pointer stale).
TEST_P(OnXWayland, DragsWithEachButtonMoveByThePointersTravelAndEndAtTheRelease) {
  const Nested& nested = GetParam();
  WaylandDesktop desktop(nested.compositor);
  bool refused = false;
  if (const auto started = desktop.Start(refused); !started) {
    if (refused) GTEST_SKIP() << nested.name << " cannot run nested here: " << started.message();
    FAIL() << started.message();
  }
  std::optional<CpuLoad> load;
  if (nested.loaded) load.emplace();
  OrvaneApp app;
  ASSERT_TRUE(app.Start({.display = desktop.XWayland(),
                         .path_prefix = {},
                         .rest_pointer = false,
                         .more_environment = {"WAYLAND_DISPLAY=" + desktop.WaylandDisplay()}}));
  ASSERT_TRUE(PollUntil([&] { return desktop.Inner().IsManaged(app.Window()); }, 10s, 50ms))
      << nested.name << " did not take the window on";
  ASSERT_TRUE(desktop.FocusCompositor());
  const XSession& pointer = desktop.Outer();
  const auto walk_to = [&](int x, int y) {
    const auto from = pointer.PointerAt();
    if (!from) return false;
    constexpr int kWalk = 8;
    int done_x = 0, done_y = 0;
    for (int i = 1; i <= kWalk; ++i) {
      const int step_x = (x - from->first) * i / kWalk - done_x, step_y = (y - from->second) * i / kWalk - done_y;
      if (!pointer.MovePointerRelative(step_x, step_y)) return false;
      done_x += step_x, done_y += step_y;
    }
    return true;
  };
  const CpuGroup slow(10);
  const struct {
    const char* name;
    int button;
    When when;
    int direction;
  } cases[] = {
      // Under mutter a right or middle drag is the program's own move (mutter would not end
      // it, and XWayland does not see its release while mutter holds the grab), which puts
      // the window at the travel on the release; every other drag is the compositor's.
      {"right button, idle", 3, When::kIdle, 1},
      {"middle button, idle", 2, When::kIdle, -1},
      {"left button, idle", 1, When::kIdle, 1},
      {"left button, during a release", 1, When::kDuringARelease, -1},
      {"right button, during a release", 3, When::kDuringARelease, 1},
      {"middle button, during a release", 2, When::kDuringARelease, -1},
      // Drags the program gets to only once they are over are placed by their travel, whatever
      // the button: one button stands for all three (each slow row takes half a minute).
      {"left button, three queued in a slow release", 1, When::kQueuedInASlowRelease, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(nested.name) + (nested.loaded ? ", loaded, " : ", ") + c.name);
    // Under the load the queued drags would wait for minutes behind a throttled release.
    if (c.when == When::kQueuedInASlowRelease && nested.loaded) continue;
    if (c.when == When::kQueuedInASlowRelease && !slow.Why().empty()) {
      GTEST_SKIP() << "no slow program here: " << slow.Why();
    }
    const auto before = app.Position();
    ASSERT_TRUE(before);
    if (c.when == When::kQueuedInASlowRelease) {
      ASSERT_TRUE(slow.Join(app.Pid()));
    }
    ASSERT_TRUE(walk_to(before->x + layout::kBareX, before->y + layout::kBareY));
    std::optional<std::pair<int, int>> seen;
    ASSERT_TRUE(PollUntil(
        [&] {
          // sway's X11 backend puts its pointer a pixel up and to the left of the Xvfb's.
          seen = desktop.Inner().PointerAt();
          return seen && std::abs(seen->first - (before->x + layout::kBareX)) <= 1 &&
                 std::abs(seen->second - (before->y + layout::kBareY)) <= 1;
        },
        3s, 20ms))
        << "XWayland did not hear of the pointer over the window at " << before->x << "," << before->y
        << ": it has it at " << testing::PrintToString(seen);
    if (c.when != When::kIdle) {
      ASSERT_TRUE(app.Keys("alt+c"));
      ASSERT_TRUE(app.WaitForImage(ReleaseRunning, 10s)) << "the release did not start";
    }
    constexpr int kSteps = 5;
    const int drags = c.when == When::kQueuedInASlowRelease ? 3 : 1;
    const int dx = 23 * c.direction, dy = 17 * c.direction;
    // A drag the program gets to only once it is over is placed by its travel, which such a
    // compositor would not do: there the window stays.
    const bool placed_afterwards = c.when != When::kIdle;
    const int moves = placed_afterwards && !nested.places_as_asked ? 0 : drags;
    const Geometry target{before->x + moves * kSteps * dx, before->y + moves * kSteps * dy, 0, 0};
    const auto at_target = [&] { return WindowAt(app, target.x, target.y); };
    // Where the window is while the button is held.
    const bool follows = !(nested.own_moves_but_left && c.button != 1);
    const Geometry held_at = follows ? target : Geometry{before->x, before->y, 0, 0};
    for (int drag = 0; drag < drags; ++drag) {
      // A busy program has not moved the window yet: each drag starts on its bare surface
      // where it still is.
      if (drag > 0) {
        ASSERT_TRUE(pointer.MovePointerRelative(-kSteps * dx, -kSteps * dy));
      }
      ASSERT_TRUE(pointer.ButtonDown(c.button));
      for (int s = 0; s < kSteps; ++s) pointer.MovePointerRelative(dx, dy);
      if (c.when == When::kIdle) {
        EXPECT_TRUE(PollUntil([&] { return WindowAt(app, held_at.x, held_at.y); }, 3s, 20ms)) << "while held";
        const long woken = Wakeups(app.Pid());
        std::this_thread::sleep_for(500ms);
        EXPECT_LT(Wakeups(app.Pid()) - woken, 25) << "the program kept waking while the button was held";
        // Whoever carries the move, the window stays where it was put while the button is held.
        if (const auto held = app.Position(); held) {
          EXPECT_EQ(held->x, held_at.x) << "the window moved on while the button was held";
          EXPECT_EQ(held->y, held_at.y) << "the window moved on while the button was held";
        }
      }
      ASSERT_TRUE(pointer.ButtonUp(c.button));
    }
    if (c.when != When::kIdle) {
      EXPECT_TRUE(app.WaitForImage(ReleaseReported, 120s)) << "the release did not end with its report";
    }
    if (c.when == When::kQueuedInASlowRelease) {
      ASSERT_TRUE(slow.Leave(app.Pid()));
    }
    EXPECT_TRUE(PollUntil(at_target, 3s, 20ms)) << "after the release";
    const auto released = app.Position();
    ASSERT_TRUE(released);
    EXPECT_EQ(released->x - before->x, moves * kSteps * dx);
    EXPECT_EQ(released->y - before->y, moves * kSteps * dy);
    // The move is over: the pointer goes on without the window.
    ASSERT_TRUE(pointer.MovePointerRelative(-90 * c.direction, 70));
    ASSERT_TRUE(pointer.MovePointerRelative(40, -50 * c.direction));
    EXPECT_TRUE(StaysAt(app, *released))
        << "the window went on following the pointer after the release";
  }
  // Nothing of a move holds the keyboard any more: Alt+X ends the program.
  ASSERT_TRUE(app.Keys("alt+x"));
  EXPECT_TRUE(ExitedWith(app.WaitExit(10s), 0)) << "Alt+X did not end the program";
}

std::string NestedName(const testing::TestParamInfo<Nested>& param) {
  std::string name = param.param.name;
  name = name.substr(0, name.find(' '));
  std::erase(name, '_');  // gtest names are letters and digits
  return name;
}

std::vector<Nested> NestedRuns(bool loaded) {
  return {{Compositor::kMutter, "mutter --wayland --nested", true, true, loaded},
          {Compositor::kKwin, "kwin_wayland --x11-display", true, false, loaded},
          {Compositor::kSway, "sway (WLR_BACKENDS=x11)", false, false, loaded}};
}

INSTANTIATE_TEST_SUITE_P(Compositors, OnXWayland, testing::ValuesIn(NestedRuns(false)), NestedName);
INSTANTIATE_TEST_SUITE_P(CompositorsUnderLoad, OnXWayland, testing::ValuesIn(NestedRuns(true)), NestedName);

constexpr const ManagerSpec* kManagers[] = {&kNoManager, &kOpenbox, &kXfwm4, &kMutter, &kKwin, &kAwesome, &kStandIn};

std::vector<Run> Runs(bool loaded) {
  std::vector<Run> runs;
  for (const ManagerSpec* spec : kManagers) runs.push_back({spec, loaded});
  return runs;
}

std::string NameOf(const testing::TestParamInfo<Run>& param) {
  std::string name = param.param.spec->name;
  std::erase(name, '_');  // gtest names are letters and digits
  return name;
}

INSTANTIATE_TEST_SUITE_P(Managers, UnderAWindowManager, testing::ValuesIn(Runs(false)), NameOf);
INSTANTIATE_TEST_SUITE_P(ManagersUnderLoad, UnderAWindowManager, testing::ValuesIn(Runs(true)), NameOf);

}  // namespace
}  // namespace e2e
