// The real window on the X server: its size and place, the meters and text lines with the
// system's own figures, and the once-a-second refresh.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "e2e/support/memory_ballast.h"
#include "e2e/support/orvane_app.h"
#include "e2e/support/private_display.h"
#include "e2e/support/root_properties.h"
#include "e2e/support/snapshot_figures.h"

namespace e2e {
namespace {

// Where the window opens, at its designed size: on a screen of its own for each case, with
// what the case sets up on it first, and drawn there (its title band's outline and its bare
// surface on the screen where it was placed, also when the screen shows only part of it).
TEST(X11Window, OpensAtItsDesignedSizeWhereTheScreenAndTheDesktopPutIt) {
  using SetUp = std::function<bool(const std::string& display)>;
  const SetUp nothing = [](const std::string&) { return true; };
  // Two monitors side by side, the right one primary.
  const SetUp two_monitors = [](const std::string& display) {
    const XSession x(display);
    return x.Run({"xrandr", "--setmonitor", "left", "800/211x600/159+0+0", "none"}).Ok() &&
           x.Run({"xrandr", "--setmonitor", "*right", "800/211x600/159+800+0", "none"}).Ok();
  };
  // A 100-px panel along the top of a 1024 x 768 screen, published by a running manager or
  // left behind by one that has gone.
  const auto work_area = [](bool manager_running) {
    return SetUp([=](const std::string& display) {
      const long area[4] = {0, 100, 1024, 668};
      return PublishWorkArea(display, manager_running, area);
    });
  };
  const int w = layout::kWidth, h = layout::kHeight;
  const struct {
    const char* name;
    const char* screen;
    SetUp set_up;
    int x, y;
  } cases[] = {
      {"centred on the screen", "1024x768x24", nothing, (1024 - w) / 2, (768 - h) / 2},
      {"on a screen smaller than itself, its top-left corner on it", "320x240x24", nothing, 0, 0},
      {"centred on the primary monitor, not astride the seam", "1600x600x24", two_monitors,
       800 + (800 - w) / 2, (600 - h) / 2},
      {"centred in a running manager's work area", "1024x768x24", work_area(true), (1024 - w) / 2,
       100 + (668 - h) / 2},
      {"on the whole screen, past a work area a gone manager left", "1024x768x24", work_area(false),
       (1024 - w) / 2, (768 - h) / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateDisplay server(c.screen);
    ASSERT_TRUE(server.Ok()) << "cannot start a private Xvfb";
    ASSERT_TRUE(c.set_up(server.Display()));
    OrvaneApp app;
    // A window partly off the screen cannot be read back whole: the screen is read instead.
    ASSERT_TRUE(app.Start({.display = server.Display(), .path_prefix = {}, .wait_for_frame = false}));
    const auto g = app.Position();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->width, w);
    EXPECT_EQ(g->height, h);
    EXPECT_EQ(g->x, c.x);
    EXPECT_EQ(g->y, c.y);
    const bool drawn = PollUntil(
        [&] {
          const auto screen = app.X().CaptureRoot();
          return screen && screen->At(g->x, g->y + 100) == colours::kOutline &&
                 screen->At(g->x + layout::kBareX, g->y + layout::kBareY) == colours::kBackground;
        },
        15s, 50ms);
    EXPECT_TRUE(drawn) << "the window is not drawn where it was placed";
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
