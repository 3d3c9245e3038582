// The real window on a dense screen: an X server whose resource database says Xft.dpi: 192,
// loaded with xrdb as desktops do. The window is twice its size, each pixel a sharp 2 x 2
// block, shaped by the doubled region, and the pointer works at doubled positions: hover,
// a click that runs the release, a drag by the pointer's exact travel.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/support/button_look.h"
#include "e2e/support/orvane_app.h"
#include "e2e/support/private_display.h"
#include "e2e/support/scaled_image.h"
#include "e2e/support/snapshot_figures.h"
#include "e2e/support/temp_dir.h"
#include "e2e/support/window_manager.h"

namespace e2e {
namespace {

constexpr int kScale = 2;
constexpr int kScreenWidth = 1920, kScreenHeight = 1200;

// Loads `resources` as the display's resource database, replacing what was there; an empty
// text clears it.
testing::AssertionResult LoadResources(const std::string& display, const std::string& resources) {
  const XSession x(display);
  if (resources.empty()) {
    return x.Run({"xrdb", "-remove"}).Ok() ? testing::AssertionSuccess()
                                           : testing::AssertionFailure() << "xrdb -remove failed";
  }
  TempDir dir;
  if (!dir.Ok()) return testing::AssertionFailure() << "no temporary directory";
  const std::string file = (dir.Path() / "resources").string();
  std::ofstream(file) << resources << "\n";
  if (!x.Run({"xrdb", "-nocpp", "-load", file}).Ok()) return testing::AssertionFailure() << "xrdb failed";
  return testing::AssertionSuccess();
}

bool FirstFrame(const Image& i) {
  return i.At(0, 100) == colours::kOutline && i.At(layout::kBareX, layout::kBareY) == colours::kBackground &&
         CountPixels(i, layout::kTextLine[0], IsDark) > 20;
}

// The program on its own dense screen.
struct DenseScreen {
  PrivateDisplay server{std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24"};
  OrvaneApp app;

  testing::AssertionResult Start(bool window_manager = false) {
    if (!server.Ok()) return testing::AssertionFailure() << "cannot start a private Xvfb";
    if (auto loaded = LoadResources(server.Display(), "Xft.dpi: 192"); !loaded) return loaded;
    if (window_manager) {
      if (auto started = manager.Start(server.Display()); !started) return started;
    }
    if (auto started = app.Start({.display = server.Display(), .path_prefix = {}, .wait_for_frame = false});
        !started) {
      return started;
    }
    if (!Wait(FirstFrame, 15s)) return testing::AssertionFailure() << "no sharp first frame at 2x: " << last_why;
    return testing::AssertionSuccess();
  }
  // The window's pixels at its own size, once a capture satisfies `condition`.
  template <class Condition>
  std::optional<Image> Wait(Condition condition, std::chrono::milliseconds timeout) {
    std::optional<Image> match;
    PollUntil(
        [&] {
          const auto big = app.Capture(&last_why);
          if (!big) return false;
          auto small = Unscaled(*big, kScale, &last_why);
          if (small && condition(*small)) match = std::move(small);
          return match.has_value();
        },
        timeout, 20ms);
    return match;
  }
  // Pointer at the middle of the block of window pixel (x, y), or at its last screen pixel.
  bool MoveTo(int x, int y, bool block_end = false) const {
    const int d = block_end ? kScale - 1 : 0;
    return app.MoveTo(x * kScale + d, y * kScale + d);
  }

  WindowManager manager;
  std::string last_why;
};

TEST(X11Dense, TheWindowIsDoubledCentredSharpAndShapedByTheDoubledRegion) {
  DenseScreen d;
  ASSERT_TRUE(d.Start());
  const auto g = d.app.Position();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->width, layout::kWidth * kScale);
  EXPECT_EQ(g->height, layout::kHeight * kScale);
  EXPECT_EQ(g->x, (kScreenWidth - layout::kWidth * kScale) / 2);
  EXPECT_EQ(g->y, (kScreenHeight - layout::kHeight * kScale) / 2);

  const ToolResult shape = d.app.X().Run({"xwininfo", "-shape", "-id", std::to_string(d.app.Window())});
  ASSERT_TRUE(shape.Ok());
  EXPECT_NE(shape.out.find("Window shape extents:  760x592+0+0"), std::string::npos) << shape.out;

  // The icon comes at its own sizes and at doubled ones, for the panels of a dense desktop.
  const ToolResult icon =
      d.app.X().Run({"xprop", "-id", std::to_string(d.app.Window()), "-notype", "32c", "_NET_WM_ICON"});
  ASSERT_TRUE(icon.Ok());
  std::vector<std::pair<long, long>> sizes;
  {
    std::string text = icon.out.substr(std::min(icon.out.find('='), icon.out.size()));
    std::replace(text.begin(), text.end(), ',', ' ');
    std::replace(text.begin(), text.end(), '=', ' ');
    std::istringstream values(text);
    std::vector<long> v;
    for (long n = 0; values >> n;) v.push_back(n);
    for (std::size_t i = 0; i + 1 < v.size() && v[i] > 0 && v[i + 1] > 0;) {
      sizes.emplace_back(v[i], v[i + 1]);
      i += 2 + std::size_t(v[i] * v[i + 1]);
    }
  }
  ASSERT_EQ(sizes.size(), 4u) << icon.out.substr(0, 200);
  EXPECT_EQ(sizes[2], (std::pair{sizes[0].first * kScale, sizes[0].second * kScale}));
  EXPECT_EQ(sizes[3], (std::pair{sizes[1].first * kScale, sizes[1].second * kScale}));

  // On the screen: the doubled corners and the last two columns and rows show what is behind
  // (the root's black), the outline just inside them is the window's.
  const auto screen = d.app.X().CaptureRoot();
  ASSERT_TRUE(screen);
  const Rgb behind = screen->At(0, 0);
  const auto shown = [&](int sx, int sy) { return screen->At(g->x + sx, g->y + sy); };
  for (const auto& [sx, sy] : {std::pair{0, 0}, {3, 0}, {0, 3}, {759, 0}, {760, 300}, {761, 300},
                               {300, 592}, {300, 593}, {759, 591}}) {
    EXPECT_EQ(shown(sx, sy), behind) << "screen pixel " << sx << "," << sy << " of the window";
  }
  for (const auto& [sx, sy] : {std::pair{12, 0}, {0, 12}, {759, 300}, {300, 591}}) {
    EXPECT_EQ(shown(sx, sy), colours::kOutline) << "screen pixel " << sx << "," << sy << " of the window";
  }
}

TEST(X11Dense, ButtonsHoverAndAReleaseClickWorkAtDoubledPositions) {
  DenseScreen d;
  ASSERT_TRUE(d.Start());
  const Rect exit = layout::kExitButton;
  ASSERT_TRUE(d.MoveTo(exit.CentreX(), exit.CentreY()));
  EXPECT_TRUE(d.Wait([&](const Image& i) { return LookOf(i, exit) == ButtonLook::kHover; }, 5s))
      << "the exit button did not show its hover row: " << d.last_why;
  ASSERT_TRUE(d.MoveTo(layout::kBareX, layout::kBareY));
  EXPECT_TRUE(d.Wait([&](const Image& i) { return LookOf(i, exit) == ButtonLook::kNormal; }, 5s))
      << "the exit button kept its hover row off it";

  // A click on the release button's last block pixel: the release runs and reports.
  const Rect release = layout::kReleaseButton;
  ASSERT_TRUE(d.MoveTo(release.x + release.width - 2, release.CentreY(), true));
  ASSERT_TRUE(d.app.X().Click(1));
  const auto reported = d.Wait(
      [&](const Image& i) {
        return CountColour(i, layout::kProgressTitle, colours::kText) == 0 &&
               CountColour(i, layout::kReport, colours::kReportText) > 40;
      },
      20s);
  EXPECT_TRUE(reported) << "no report of a release after the click: " << d.last_why;
  EXPECT_TRUE(d.app.Running());
}

TEST(X11Dense, ADragMovesTheWindowByThePointersExactTravel) {
  for (const bool manager : {false, true}) {
    SCOPED_TRACE(manager ? "openbox moves it" : "the program moves it");
    DenseScreen d;
    ASSERT_TRUE(d.Start(manager));
    if (manager) {
      ASSERT_TRUE(PollUntil([&] { return d.app.X().IsManaged(d.app.Window()); }, 10s, 50ms));
    }
    const auto before = d.app.Position();
    ASSERT_TRUE(before);
    // Odd steps: a travel halved or doubled on the way would show.
    constexpr int kSteps = 5, kDx = -25, kDy = 17;
    ASSERT_TRUE(d.MoveTo(layout::kBareX, layout::kBareY));
    ASSERT_TRUE(d.app.Press(1));
    for (int s = 0; s < kSteps; ++s) d.app.X().MovePointerBy(kDx, kDy);
    const bool followed = PollUntil(
        [&] {
          const auto g = d.app.Position();
          return g && g->x == before->x + kSteps * kDx && g->y == before->y + kSteps * kDy;
        },
        3s, 20ms);
    d.app.Release(1);
    const auto after = d.app.Position();
    ASSERT_TRUE(after);
    EXPECT_TRUE(followed) << "moved by " << after->x - before->x << "," << after->y - before->y;
    EXPECT_EQ(after->x - before->x, kSteps * kDx);
    EXPECT_EQ(after->y - before->y, kSteps * kDy);
    EXPECT_EQ(after->width, layout::kWidth * kScale);
  }
}

// Starts the program on `display` (with ORVANE_SCALE set to `override_value` unless null) and
// expects its window at `scale` times its size.
void ExpectOpensAtScale(const std::string& display, const char* override_value, int scale) {
  OrvaneApp app;
  StartOptions options{.display = display, .path_prefix = {}, .wait_for_frame = false};
  if (override_value) options.more_environment = {std::string("ORVANE_SCALE=") + override_value};
  ASSERT_TRUE(app.Start(options));
  const auto g = app.Position();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->width, layout::kWidth * scale);
  EXPECT_EQ(g->height, layout::kHeight * scale);
}

TEST(X11Dense, TheScaleFollowsXftDpiUnlessOrvaneScaleNamesOne) {
  PrivateDisplay server(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24");
  ASSERT_TRUE(server.Ok()) << "cannot start a private Xvfb";
  const struct {
    const char* resources;
    const char* override_value;  // null: not set
    int scale;
  } cases[] = {
      {"", nullptr, 1},
      {"Xft.dpi: 144", nullptr, 1},
      {"Xft.dpi: 168", nullptr, 2},
      {"Xft.dpi: 288", nullptr, 3},
      {"Xft.dpi: 192", "1", 1},
      {"", "3", 3},
      {"Xft.dpi: 192", "9", 2},       // refused: the screen's density decides
      {"Xft.dpi: many", nullptr, 1},  // no number: as if unset
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("resources \"") + c.resources + "\", ORVANE_SCALE " +
                 (c.override_value ? c.override_value : "unset"));
    ASSERT_TRUE(LoadResources(server.Display(), c.resources));
    ExpectOpensAtScale(server.Display(), c.override_value, c.scale);
  }
}

// A dense but small monitor shows the whole window at the largest scale that fits it (never
// below 1, where the top-left corner stays on the screen); the user's scale still wins.
TEST(X11Dense, OnASmallMonitorTheScaleIsTheLargestAtWhichTheWindowFits) {
  const struct {
    const char* screen;
    const char* resources;
    const char* override_value;  // null: not set
    int scale;
  } cases[] = {
      {"320x240x24", "Xft.dpi: 288", nullptr, 1},
      {"320x240x24", "Xft.dpi: 384", nullptr, 1},
      {"1024x768x24", "Xft.dpi: 384", nullptr, 2},
      {"1600x1200x24", "Xft.dpi: 384", nullptr, 4},
      {"320x240x24", "Xft.dpi: 384", "3", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.screen) + ", " + c.resources + ", ORVANE_SCALE " +
                 (c.override_value ? c.override_value : "unset"));
    PrivateDisplay server(c.screen);
    ASSERT_TRUE(server.Ok()) << "cannot start a private Xvfb";
    ASSERT_TRUE(LoadResources(server.Display(), c.resources));
    ExpectOpensAtScale(server.Display(), c.override_value, c.scale);
  }
}

// The width and height a PNG file's header gives; nothing when it is no PNG.
std::optional<std::pair<int, int>> PngSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char h[24] = {};
  if (!in.read(reinterpret_cast<char*>(h), sizeof h) || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') {
    return std::nullopt;
  }
  const auto be32 = [&](int at) { return int(h[at]) << 24 | int(h[at + 1]) << 16 | int(h[at + 2]) << 8 | int(h[at + 3]); };
  return std::pair{be32(16), be32(20)};
}

TEST(SnapshotTool, RendersTheWindowAtTheScaleAskedFor) {
  const struct {
    const char* scale;  // null: not given
    int exit_status;
    int width, height;
  } cases[] = {
      {nullptr, 0, 381, 297}, {"1", 0, 381, 297}, {"2", 0, 762, 594}, {"3", 0, 1143, 891},
      {"4", 0, 1524, 1188},   {"0", 2, 0, 0},     {"5", 2, 0, 0},     {"2x", 2, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale ? c.scale : "no --scale");
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string out = (dir.Path() / "window.png").string();
    std::vector<std::string> argv{SnapshotTool(), "--ticks", "0"};
    if (c.scale) argv.insert(argv.end(), {"--scale", c.scale});
    argv.push_back(out);
    const ToolResult r = RunTool(argv, {}, /*quiet=*/c.exit_status != 0);
    EXPECT_TRUE(ExitedWith(r.status, c.exit_status)) << DescribeStatus(r.status);
    if (c.exit_status != 0) continue;
    EXPECT_EQ(PngSize(out), (std::pair{c.width, c.height}));
  }
}

}  // namespace
}  // namespace e2e
