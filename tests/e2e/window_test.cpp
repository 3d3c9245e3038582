// The real window on the X server: its size and place, the meters and text lines with the
// system's own figures, and the once-a-second refresh.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e/support/memory_ballast.h"
#include "e2e/support/orvane_app.h"
#include "e2e/support/private_display.h"
#include "e2e/support/root_properties.h"
#include "e2e/support/snapshot_figures.h"

namespace e2e {
namespace {

TEST(X11Window, IsCentredOnTheScreenAtItsDesignedSize) {
  OrvaneApp app;
  ASSERT_TRUE(app.Start());
  const ToolResult screen = app.X().Run({"xdotool", "getdisplaygeometry"});
  ASSERT_TRUE(screen.Ok());
  int screen_width = 0, screen_height = 0;
  std::istringstream(screen.out) >> screen_width >> screen_height;
  const auto g = app.Position();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->width, layout::kWidth);
  EXPECT_EQ(g->height, layout::kHeight);
  // Centred: equal margins, to the pixel that an odd difference leaves over.
  EXPECT_NEAR(g->x, (screen_width - layout::kWidth) / 2, 1);
  EXPECT_NEAR(g->y, (screen_height - layout::kHeight) / 2, 1);
}

TEST(X11Window, OnAScreenSmallerThanItselfItsTopLeftStaysOnTheScreen) {
  PrivateDisplay server("320x240x24");
  ASSERT_TRUE(server.Ok()) << "cannot start a private Xvfb";
  OrvaneApp app;
  ASSERT_TRUE(app.Start({.display = server.Display(), .path_prefix = {}, .wait_for_frame = false}));
  const auto g = app.Position();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->x, 0);
  EXPECT_EQ(g->y, 0);
  // The title band and its outline are drawn where the screen shows them.
  const bool drawn = PollUntil(
      [&] {
        const auto screen = app.X().CaptureRoot();
        return screen && screen->width == 320 && screen->At(0, 100) == colours::kOutline &&
               screen->At(layout::kBareX, layout::kBareY) == colours::kBackground;
      },
      15s, 50ms);
  EXPECT_TRUE(drawn) << "the window's corner is not on the screen";
}

// Two monitors side by side, the right one primary: the window opens in the middle of that
// one, not astride the seam in the middle of the screen.
TEST(X11Window, OpensCentredOnThePrimaryMonitor) {
  PrivateDisplay server("1600x600x24");
  ASSERT_TRUE(server.Ok()) << "cannot start a private Xvfb";
  const XSession x(server.Display());
  ASSERT_TRUE(x.Run({"xrandr", "--setmonitor", "left", "800/211x600/159+0+0", "none"}).Ok());
  ASSERT_TRUE(x.Run({"xrandr", "--setmonitor", "*right", "800/211x600/159+800+0", "none"}).Ok());
  OrvaneApp app;
  ASSERT_TRUE(app.Start({.display = server.Display(), .path_prefix = {}}));
  const auto g = app.Position();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->x, 800 + (800 - layout::kWidth) / 2);
  EXPECT_EQ(g->y, (600 - layout::kHeight) / 2);
}

TEST(X11Window, OpensCentredInTheWindowManagersWorkArea) {
  // A 100-px panel along the top of a 1024 x 768 screen.
  const long area[4] = {0, 100, 1024, 668};
  const struct {
    const char* name;
    bool manager_running;
    int y;
  } cases[] = {
      {"a running manager's work area", true, 100 + (668 - layout::kHeight) / 2},
      {"one left behind by a manager that has gone", false, (768 - layout::kHeight) / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateDisplay server;
    ASSERT_TRUE(server.Ok()) << "cannot start a private Xvfb";
    ASSERT_TRUE(PublishWorkArea(server.Display(), c.manager_running, area));
    OrvaneApp app;
    ASSERT_TRUE(app.Start({.display = server.Display(), .path_prefix = {}}));
    const auto g = app.Position();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->x, (1024 - layout::kWidth) / 2);
    EXPECT_EQ(g->y, c.y);
  }
}

// Every meter: a grey frame round the outermost pixels, and inside it on every row the same
// green fill from the left followed only by the light rest colour.
void ExpectMeterShape(const Image& image, const Rect& meter, const std::string& name) {
  SCOPED_TRACE(name);
  for (int x = meter.x; x <= meter.Right(); ++x) {
    ASSERT_EQ(image.At(x, meter.y), colours::kMeterFrame) << "top frame at column " << x;
    ASSERT_EQ(image.At(x, meter.Bottom()), colours::kMeterFrame) << "bottom frame at column " << x;
  }
  for (int y = meter.y; y <= meter.Bottom(); ++y) {
    ASSERT_EQ(image.At(meter.x, y), colours::kMeterFrame) << "left frame at row " << y;
    ASSERT_EQ(image.At(meter.Right(), y), colours::kMeterFrame) << "right frame at row " << y;
  }
  const int end = FillEnd(image, meter);
  ASSERT_GT(end, meter.x) << "the middle row is not a fill followed by the rest colour";
  for (int y = meter.y + 1; y < meter.Bottom(); ++y) {
    for (int x = meter.x + 1; x < meter.Right(); ++x) {
      ASSERT_EQ(image.At(x, y), x < end ? colours::kMeterFill : colours::kMeterRest)
          << "row " << y << " column " << x;
    }
  }
}

TEST(X11Window, MetersStandAtTheirPlacesFilledToTheSystemFigures) {
  OrvaneApp app;
  ASSERT_TRUE(app.Start());
  const char* const names[] = {"physical memory", "virtual address space", "page file", "processor"};

  // The figures move while we look (other programs take and give memory), so the window is
  // read between two snapshots and its fill must lie in the span they bracket, within a
  // column; a read that falls between two ticks of a large change is tried again.
  std::string report;
  bool agreed = false;
  for (int attempt = 0; attempt < 4 && !agreed; ++attempt) {
    const auto before = SnapshotCaptions(1);
    const auto image = app.Capture();
    const auto after = SnapshotCaptions(1);
    ASSERT_TRUE(before && after) << "the snapshot tool failed";
    ASSERT_TRUE(image);
    for (int i = 0; i < 4; ++i) ExpectMeterShape(*image, layout::kMeter[i], names[i]);
    if (testing::Test::HasFatalFailure()) return;

    agreed = true;
    std::ostringstream why;
    for (int i = 0; i < 3; ++i) {
      const auto a = ParseMemoryLine((*before)[std::size_t(i)]);
      const auto b = ParseMemoryLine((*after)[std::size_t(i)]);
      ASSERT_TRUE(a && b) << (*before)[std::size_t(i)] << " / " << (*after)[std::size_t(i)];
      const int e1 = ExpectedFillEnd(layout::kMeter[i], a->value, a->max);
      const int e2 = ExpectedFillEnd(layout::kMeter[i], b->value, b->max);
      const int shown = FillEnd(*image, layout::kMeter[i]);
      if (shown < std::min(e1, e2) - 1 || shown > std::max(e1, e2) + 1) {
        agreed = false;
        why << names[i] << ": fill ends at column " << shown << ", figures " << a->value << "/"
            << a->max << " then " << b->value << "/" << b->max << " put it at " << e1 << ".." << e2
            << "\n";
      }
    }
    report = why.str();
  }
  EXPECT_TRUE(agreed) << report;
}

TEST(X11Window, EachTextLineIsWrittenInDarkGrey) {
  OrvaneApp app;
  ASSERT_TRUE(app.Start());
  const auto image = app.Capture();
  ASSERT_TRUE(image);
  for (int i = 0; i < 4; ++i) {
    // A caption of a dozen characters or more: far more than a few stray pixels.
    EXPECT_GT(CountColour(*image, layout::kTextLine[i], colours::kText), 60) << "text line " << i;
  }
}

TEST(X11Window, RedrawsTheFiguresEverySecond) {
  OrvaneApp app;
  ASSERT_TRUE(app.Start());
  // Memory this process takes and gives back changes the available figure, so the physical
  // memory line must read differently within a tick or two each time.
  const std::size_t megabytes = AvailableMegabytes() > 2048 ? 256 : 64;
  const Rect line = layout::kTextLine[0];
  MemoryBallast ballast;
  for (const char* step : {"memory taken", "memory given back"}) {
    const auto before = app.Capture();
    ASSERT_TRUE(before);
    if (ballast.Held()) {
      ballast.Release();
    } else {
      ballast.Take(megabytes);
      ASSERT_TRUE(ballast.Held());
    }
    const auto changed =
        app.WaitForImage([&](const Image& now) { return AreaDiffers(*before, now, line); }, 4s);
    EXPECT_TRUE(changed) << "the physical memory line was not redrawn after " << step;
  }
}

}  // namespace
}  // namespace e2e
