// Where the window opens: centred on the primary monitor's work area, and never with its
// top-left off the screen.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "toolkit/application.h"
#include "toolkit/backends/headless/headless_backend.h"
#include "toolkit/form.h"
#include "toolkit/placement.h"

namespace {

using namespace toolkit;

constexpr PixelSize kWindow{381, 297};

struct PlacementCase {
  const char* name;
  DesktopLayout desk;
  Point expected;
};

TEST(Placement, CentresOnThePrimaryMonitorsWorkArea) {
  const PlacementCase cases[] = {
      {"one screen, nothing else known", {{1024, 768}, {}, {}}, {321, 235}},
      {"odd margins round down", {{1025, 769}, {}, {}}, {322, 236}},
      // Two 1920 x 1080 monitors side by side: not astride the seam at 1920.
      {"primary on the left", {{3840, 1080}, {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}, {}}, {769, 391}},
      {"primary on the right", {{3840, 1080}, {{1920, 0, 1920, 1080}, {0, 0, 1920, 1080}}, {}}, {2689, 391}},
      // A smaller primary below-right of a larger one.
      {"monitors of different sizes",
       {{2944, 1200}, {{1920, 432, 1024, 768}, {0, 0, 1920, 1200}}, {}},
       {1920 + 321, 432 + 235}},
      // A 30-px panel along the top: the free part is centred in, not the monitor.
      {"panel on a single screen", {{1024, 768}, {}, PixelRect{0, 30, 1024, 738}}, {321, 30 + 220}},
      // Managers publish one work area over all monitors: only its part on the primary counts.
      {"work area spanning two monitors",
       {{3840, 1080}, {{1920, 0, 1920, 1080}, {0, 0, 1920, 1080}}, PixelRect{0, 0, 3840, 1040}},
       {2689, 371}},
      {"work area missing the primary is ignored",
       {{3840, 1080}, {{1920, 0, 1920, 1080}}, PixelRect{0, 0, 1000, 1080}},
       {2689, 391}},
      {"monitor off the screen is ignored", {{1024, 768}, {{4000, 0, 800, 600}}, {}}, {321, 235}},
      {"monitor partly off the screen is cut to it", {{1024, 768}, {{524, 0, 1000, 768}}, {}}, {524 + 59, 235}},
      // Smaller than the window: the title band and close button stay on the screen.
      {"screen smaller than the window", {{320, 240}, {}, {}}, {0, 0}},
      {"narrow screen, tall enough", {{320, 768}, {}, {}}, {0, 235}},
      {"small primary beside a large monitor",
       {{1344, 1024}, {{1024, 0, 320, 240}, {0, 0, 1024, 1024}}, {}},
       {1024, 0}},
      {"work area smaller than the window", {{1024, 768}, {}, PixelRect{100, 50, 300, 200}}, {100, 50}},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Point p = CentredPosition(c.desk, kWindow);
    EXPECT_EQ(p, c.expected) << p.x << "," << p.y;
    const PixelRect screen{0, 0, c.desk.screen.width, c.desk.screen.height};
    EXPECT_TRUE(screen.Contains(p)) << "top-left off the screen";
  }
}

// The form asks the display for its layout when it first shows.
TEST(Placement, FormOpensOnThePrimaryMonitor) {
  HeadlessBackend display({3200, 1080});
  Application app(display);
  display.SetMonitors({{1920, 0, 1280, 1024}, {0, 0, 1920, 1080}});
  display.SetWorkArea(PixelRect{0, 24, 3200, 1056});
  struct Plain : Form {
    Plain() { SetClientSize(kWindow.width * 15.0, kWindow.height * 15.0); }
  } form;
  form.Show();
  EXPECT_EQ(form.ScreenPosition(), (Point{1920 + (1280 - 381) / 2, 24 + (1000 - 297) / 2}));
}

// After the screen's layout changes, a window is left where it is while its title band can
// still be reached on some monitor, and placed as at start once none shows any of it.
TEST(Placement, AWindowWhoseTitleBandNoMonitorShowsIsPlacedAgain) {
  const struct {
    const char* name;
    DesktopLayout desk;
    PixelRect window;
    std::optional<Point> expected;
  } cases[] = {
      // The screen made narrower under a window that sat on a monitor now gone.
      {"screen shrunk from under it", {{800, 1200}, {}, {}}, {1009, 451, 381, 297}, Point{209, 451}},
      {"one column of the band still on the screen", {{800, 1200}, {}, {}}, {799, 451, 381, 297}, std::nullopt},
      {"all on the screen", {{1600, 1200}, {}, {}}, {1009, 451, 381, 297}, std::nullopt},
      // Only the band counts: the body on a monitor does not reach it.
      {"band above the screen, body on it", {{1024, 768}, {}, {}}, {100, -25, 381, 297}, Point{321, 235}},
      {"last band row on the screen", {{1024, 768}, {}, {}}, {100, -24, 381, 297}, std::nullopt},
      // Two monitors left with a hole between them on the screen.
      {"across the gap between monitors, on one in part",
       {{2000, 1000}, {{0, 0, 800, 1000}, {1200, 0, 800, 1000}}, {}},
       {1000, 300, 381, 297},
       std::nullopt},
      {"on the screen but on no monitor",
       {{2000, 1000}, {{0, 0, 800, 1000}, {1400, 0, 600, 1000}}, {}},
       {900, 300, 381, 297},
       Point{209, 351}},
      {"a monitor's part beyond the screen shows nothing",
       {{800, 1200}, {{0, 0, 1600, 1200}}, {}},
       {1009, 451, 381, 297},
       Point{209, 451}},
      {"placed again in the work area", {{800, 1200}, {}, PixelRect{0, 40, 800, 1160}}, {1009, 451, 381, 297},
       Point{209, 471}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Point> p = PositionAfterLayoutChange(c.desk, c.window, kTitleBandRows);
    EXPECT_EQ(p, c.expected) << (p ? std::to_string(p->x) + "," + std::to_string(p->y) : "left alone");
  }
}

}  // namespace
