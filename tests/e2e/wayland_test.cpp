// The real program as an XWayland client of a real Wayland compositor (weston, inside a
// private Xvfb that gives it a pointer): the hover look ends when the pointer leaves for the
// compositor's own desktop, and a drag moves the window whether or not the compositor's X
// window manager advertises the move. The composited screen is read from the Xvfb's root,
// the window's place from XWayland.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "e2e/support/button_look.h"
#include "e2e/support/child_process.h"
#include "e2e/support/layout.h"
#include "e2e/support/orvane_app.h"
#include "e2e/support/pixels.h"
#include "e2e/support/program_window.h"
#include "e2e/support/wait.h"
#include "e2e/support/wayland_desktop.h"

namespace e2e {
namespace {

struct Spot {
  int x = 0, y = 0;
  friend bool operator==(const Spot&, const Spot&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Spot& s) {
    return os << "(" << s.x << ", " << s.y << ")";
  }
};

std::string ToString(Spot s) {
  std::ostringstream os;
  os << s;
  return os.str();
}

Image Crop(const Image& image, Spot at, int width, int height) {
  Image part;
  part.width = width;
  part.height = height;
  part.pixels.reserve(std::size_t(width) * std::size_t(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) part.pixels.push_back(image.At(at.x + x, at.y + y));
  }
  return part;
}

// The program started the way a Wayland session starts it: on XWayland, with the session's
// WAYLAND_DISPLAY.
class OrvaneOnWayland {
 public:
  explicit OrvaneOnWayland(const WaylandDesktop& desktop) : desktop_(desktop) {}
  OrvaneOnWayland(const OrvaneOnWayland&) = delete;
  OrvaneOnWayland& operator=(const OrvaneOnWayland&) = delete;
  ~OrvaneOnWayland() {
    if (held_) desktop_.Outer().ButtonUp(1);
    child_.Kill();
  }

  testing::AssertionResult Start() {
    SpawnOptions spawn;
    spawn.environment = desktop_.SessionEnvironment();
    int error = 0;
    child_ = ChildProcess::Spawn({OrvaneBinary()}, spawn, &error);
    if (!child_.Started()) return testing::AssertionFailure() << "cannot start orvane: errno " << error;
    window_ = WaitForWindowOf(desktop_.Inner(), child_);
    if (!child_.Running()) {
      return testing::AssertionFailure() << "orvane ended before showing its window: "
                                         << DescribeStatus(child_.Status());
    }
    if (window_ == 0) return testing::AssertionFailure() << "no window of orvane appeared on XWayland";
    // The compositor places the window where it likes; it is drawn there on its screen.
    std::optional<Spot> at;
    const bool shown = PollUntil(
        [&] {
          at = Position();
          return at && ShowsWindowAt(*at);
        },
        15s, 50ms);
    if (!shown) {
      return testing::AssertionFailure() << "the window never showed its first frame on the compositor's "
                                         << "screen" << (at ? " at " + ToString(*at) : std::string());
    }
    return testing::AssertionSuccess();
  }

  // Where XWayland has the window, in its root's pixels, which are the compositor's screen's.
  std::optional<Spot> Position() const {
    const ToolResult r = desktop_.Inner().Run({"xwininfo", "-id", std::to_string(window_)}, true);
    if (!r.Ok()) return std::nullopt;
    Spot s;
    int found = 0;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
      for (const auto& [key, value] :
           {std::pair{"Absolute upper-left X:", &s.x}, std::pair{"Absolute upper-left Y:", &s.y}}) {
        const auto k = line.find(key);
        if (k != std::string::npos) *value = std::atoi(line.c_str() + k + std::strlen(key)), ++found;
      }
    }
    if (found != 2) return std::nullopt;
    return s;
  }

  // The window as the compositor shows it, read from the screen at `at`.
  std::optional<Image> CaptureAt(Spot at) const {
    const auto root = desktop_.Outer().CaptureRoot();
    if (!root) return std::nullopt;
    return Crop(*root, at, layout::kWidth, layout::kHeight);
  }
  // Clear of the bare spot, where the compositor may be drawing the pointer.
  bool ShowsWindowAt(Spot at) const {
    const auto image = CaptureAt(at);
    return image && image->At(0, 100) == colours::kOutline &&
           image->At(layout::kBareX + 40, layout::kBareY + 40) == colours::kBackground &&
           CountPixels(*image, layout::kTextLine[0], IsDark) > 20;
  }

  // The pointer over a point of the window.
  bool PointTo(Spot window_at, int x, int y) const {
    return desktop_.Outer().MovePointer(window_at.x + x, window_at.y + y);
  }
  bool Press() { return held_ = desktop_.Outer().ButtonDown(1); }
  bool Release() { return !(held_ = !desktop_.Outer().ButtonUp(1)); }

 private:
  const WaylandDesktop& desktop_;
  ChildProcess child_;
  WindowId window_ = 0;
  bool held_ = false;
};

// Brings up the desktop and the program; skips, saying why, where the machine cannot.
#define START_ON_WAYLAND(desktop, app)                                                        \
  do {                                                                                        \
    bool refused = false;                                                                     \
    const testing::AssertionResult started = (desktop).Start(refused);                        \
    if (!started && refused) GTEST_SKIP() << "no Wayland desktop here: " << started.message(); \
    ASSERT_TRUE(started);                                                                     \
    ASSERT_TRUE((app).Start()) << (desktop).Log();                                            \
  } while (0)

// The pointer driven on the Xvfb is weston's; XWayland hears of it over its own windows.
// Where it does not, nothing here can be tried, and the output says so.
#define SKIP_UNLESS_POINTER_REACHES(desktop, spot)                                             \
  do {                                                                                         \
    const Spot target = (spot);                                                                \
    std::optional<std::pair<int, int>> seen;                                                   \
    const bool reached = PollUntil(                                                            \
        [&] {                                                                                  \
          seen = (desktop).Inner().PointerAt();                                                \
          return seen == std::pair{target.x, target.y};                                        \
        },                                                                                     \
        3s, 20ms);                                                                             \
    if (!reached) {                                                                            \
      GTEST_SKIP() << "the pointer moved on the outer Xvfb to " << target                      \
                   << " does not reach weston's XWayland, which has it at "                    \
                   << (seen ? std::to_string(seen->first) + ", " + std::to_string(seen->second) \
                            : std::string("no position"));                                     \
    }                                                                                          \
  } while (0)

TEST(Wayland, TheHoverLookEndsWhenThePointerLeavesForTheDesktop) {
  WaylandDesktop desktop;
  OrvaneOnWayland app(desktop);
  START_ON_WAYLAND(desktop, app);
  const auto placed = app.Position();
  ASSERT_TRUE(placed);
  const Spot at = *placed;
  const Rect exit = layout::kExitButton;

  ASSERT_TRUE(app.PointTo(at, exit.CentreX(), exit.CentreY()));
  SKIP_UNLESS_POINTER_REACHES(desktop, (Spot{at.x + exit.CentreX(), at.y + exit.CentreY()}));
  std::optional<Image> image;
  const bool hovered = PollUntil(
      [&] {
        image = app.CaptureAt(at);
        return image && LookOf(*image, exit) == ButtonLook::kHover;
      },
      5s, 20ms);
  ASSERT_TRUE(hovered) << "no hover row under the pointer: "
                       << (image ? LookOf(*image, exit) : ButtonLook::kUnknown);

  // Out onto the bare desktop beside the window, clear of weston's panel at the top.
  const Spot desktop_spot{at.x + layout::kWidth + 60 < WaylandDesktop::kWidth ? at.x + layout::kWidth + 60
                                                                               : at.x - 60,
                          at.y + layout::kHeight / 2};
  ASSERT_TRUE(desktop.Outer().MovePointer(desktop_spot.x, desktop_spot.y));
  // The hover watch polls five times a second; the wait leaves room for a busy machine.
  const bool ended = PollUntil(
      [&] {
        image = app.CaptureAt(at);
        return image && LookOf(*image, exit) == ButtonLook::kNormal &&
               CaptionPixels(*image, exit, colours::kButtonHoverText) == 0;
      },
      3s, 20ms);
  const auto xwayland_says = desktop.Inner().PointerAt();
  EXPECT_TRUE(ended) << "the exit button still shows the "
                     << (image ? LookOf(*image, exit) : ButtonLook::kUnknown) << " with the pointer on the desktop at "
                     << desktop_spot << "; XWayland has the pointer at "
                     << (xwayland_says ? std::to_string(xwayland_says->first) + ", " +
                                             std::to_string(xwayland_says->second)
                                       : std::string("no position"));
}

TEST(Wayland, ADragMovesTheWindowByThePointersTravelAdvertisedOrNot) {
  WaylandDesktop desktop;
  OrvaneOnWayland app(desktop);
  START_ON_WAYLAND(desktop, app);
  const struct {
    const char* what;
    bool remove_advertisement;  // weston's window manager lists _NET_WM_MOVERESIZE itself
    int dx, dy;
  } cases[] = {
      {"the window manager advertises the move", false, -90, 40},
      {"the window manager advertises nothing", true, 70, -50},
  };
  bool checked_reach = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.remove_advertisement) {
      ASSERT_TRUE(desktop.Inner().Run({"xprop", "-root", "-remove", "_NET_SUPPORTED"}).Ok());
    }
    const auto start = app.Position();
    ASSERT_TRUE(start);
    ASSERT_TRUE(app.PointTo(*start, layout::kBareX, layout::kBareY));
    if (!checked_reach) {
      SKIP_UNLESS_POINTER_REACHES(desktop, (Spot{start->x + layout::kBareX, start->y + layout::kBareY}));
      checked_reach = true;
    }
    ASSERT_TRUE(app.Press());
    // In steps, as a hand drags, each step reaching the compositor before the next.
    constexpr int kSteps = 5;
    for (int i = 1; i <= kSteps; ++i) {
      ASSERT_TRUE(
          app.PointTo(*start, layout::kBareX + c.dx * i / kSteps, layout::kBareY + c.dy * i / kSteps));
    }
    ASSERT_TRUE(app.Release());
    const Spot expected{start->x + c.dx, start->y + c.dy};
    std::optional<Spot> now;
    const bool moved = PollUntil(
        [&] {
          now = app.Position();
          return now == expected && app.ShowsWindowAt(expected);
        },
        3s, 50ms);
    EXPECT_TRUE(moved) << "the window went from " << *start << " to " << (now ? ToString(*now) : "nowhere")
                       << ", not to " << expected;
  }
}

}  // namespace
}  // namespace e2e
