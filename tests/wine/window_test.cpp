// orvane.exe under Wine on the test's X display: the window appears where and as it should,
// its pixels are the ones the toolkit renders on Linux, a release runs from its button and
// reports, the window drags with the status ticking on, and Alt+X or the close button ends
// the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/memory_ballast.h"
#include "e2e/support/pixels.h"
#include "support/main_window.h"
#include "wine/wine_app.h"

namespace wine {
namespace {

using e2e::Image;
using e2e::Rect;
using e2e::Rgb;
namespace layout = e2e::layout;
namespace colours = e2e::colours;

// The parts of the window whose pixels depend on the figures: the four figure lines and
// their meters (the progress meter and the report are hidden until a release). Everything
// else, the texts of the caption, buttons and links included, is the same on every system.
std::vector<toolkit::PixelRect> ChangingAreas() {
  std::vector<toolkit::PixelRect> areas;
  for (int i = 0; i < 4; ++i) {
    for (const Rect& r : {layout::kTextLine[i], layout::kMeter[i]}) areas.push_back({r.x, r.y, r.width, r.height});
  }
  return areas;
}

TEST(WineWindow, AppearsCentredWithItsNameAndTheRoundedShape) {
  const e2e::XSession x(Display());
  const auto behind = x.CaptureRoot();
  ASSERT_TRUE(behind);
  WineApp app;
  ASSERT_TRUE(app.Start());
  const auto g = app.Position();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->width, layout::kWidth);
  EXPECT_EQ(g->height, layout::kHeight);
  // Centred on the work area, which on a bare X server is the whole screen.
  const auto screen = x.CaptureRoot();
  ASSERT_TRUE(screen);
  EXPECT_EQ(g->x, (screen->width - layout::kWidth) / 2);
  EXPECT_EQ(g->y, (screen->height - layout::kHeight) / 2);

  // The system keeps the window's class and name for the desktop's taskbar.
  const e2e::ToolResult props = x.Run({"xprop", "-id", std::to_string(app.Window()), "WM_CLASS"}, true);
  EXPECT_NE(props.out.find("\"orvane.exe\""), std::string::npos) << props.out;

  // The region cuts the corners and leaves out the last column and row: the screen behind
  // shows there, the outline just inside.
  auto shown = [&](int wx, int wy) { return screen->At(g->x + wx, g->y + wy); };
  auto under = [&](int wx, int wy) { return behind->At(g->x + wx, g->y + wy); };
  const std::pair<int, int> cut[] = {{0, 0}, {1, 0}, {0, 1}, {379, 0}, {0, 295}, {379, 295},
                                     {380, 0}, {380, 150}, {380, 296}, {200, 296}};
  for (const auto& [wx, wy] : cut) EXPECT_EQ(shown(wx, wy), under(wx, wy)) << wx << "," << wy;
  const std::pair<int, int> kept[] = {{5, 0}, {0, 5}, {374, 0}, {379, 5}, {5, 295}, {379, 290}};
  for (const auto& [wx, wy] : kept) EXPECT_EQ(shown(wx, wy), colours::kOutline) << wx << "," << wy;
  const e2e::ToolResult shape = x.Run({"xwininfo", "-shape", "-id", std::to_string(app.Window())}, true);
  EXPECT_NE(shape.out.find("Window shape extents:  380x296+0+0"), std::string::npos) << shape.out;
}

TEST(WineWindow, StaticPixelsEqualTheHeadlessRendering) {
  testing_support::MainWindow headless;
  frmMain& form = headless.Start();
  const std::vector<toolkit::PixelRect> changing = ChangingAreas();
  auto is_changing = [&](int x, int y) {
    return std::any_of(changing.begin(), changing.end(), [&](const toolkit::PixelRect& r) { return r.Contains(x, y); });
  };
  const toolkit::Bitmap& expected = headless.h.display.Window(form.Window()).pixels;
  const toolkit::Region* region = form.WindowRegion();
  ASSERT_NE(region, nullptr);

  WineApp app;
  ASSERT_TRUE(app.Start());
  const auto image = app.Capture();
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, expected.width);
  ASSERT_EQ(image->height, expected.height);
  int compared = 0, differing = 0;
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      if (!region->Contains(x, y) || is_changing(x, y)) continue;
      ++compared;
      const toolkit::Pixel p = expected.At(x, y);
      const Rgb want{std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)};
      if (image->At(x, y) != want && ++differing <= 10)
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << image->At(x, y) << ", headless " << want;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(compared, 90000);  // the frame, the title band, the buttons, the links, the surface
}

TEST(WineWindow, AReleaseClickShowsItsProgressMeterThenTheReport) {
  WineApp app;
  ASSERT_TRUE(app.Start());
  const auto first = app.Capture();
  ASSERT_TRUE(first);
  ASSERT_FALSE(ProgressShown(*first));
  ASSERT_TRUE(app.ClickAt(layout::kReleaseButton.CentreX(), layout::kReleaseButton.CentreY()));
  const ReleaseSeen release = app.WatchRelease(60s);
  EXPECT_TRUE(release.shown) << "the progress meter never showed";
  EXPECT_TRUE(release.over) << "the release never finished";
  // The next status tick reports the gain.
  const auto report = app.WaitForImage(ReportShown, 5s);
  EXPECT_TRUE(report.has_value()) << "no report of the gain";
  EXPECT_TRUE(app.Process().Running());
}

// A press on a bare spot with any button moves the window by the pointer's travel until that
// button is released, and the next drag starts afresh from where the pointer is: one move must
// leave nothing behind for the next (a move left to the system for the wrong button did).
TEST(WineWindow, DragsWithEachButtonMoveTheWindowByThePointersTravel) {
  struct Drag {
    int button;  // X's numbering: 1 left, 2 middle, 3 right
    int x, y;    // where it is pressed, in the window
    int dx, dy;  // the travel; 0,0 is a click
  };
  struct Case {
    const char* what;
    std::vector<Drag> drags;
  } const cases[] = {
      {"left", {{1, 200, 12, 40, 30}}},
      {"right", {{3, 300, 150, 10, 10}}},
      {"middle", {{2, 300, 150, 10, 10}}},
      {"right, then left", {{3, 300, 150, 10, 10}, {1, 200, 12, 10, 0}}},
      {"middle, then left", {{2, 300, 150, 10, 10}, {1, 200, 12, 0, 10}}},
      {"a right click, then a left drag", {{3, 300, 150, 0, 0}, {1, 200, 12, 10, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WineApp app;
    ASSERT_TRUE(app.Start());
    auto at = app.Position();
    ASSERT_TRUE(at);
    for (const Drag& d : c.drags) {
      SCOPED_TRACE("button " + std::to_string(d.button) + " at " + std::to_string(d.x) + "," + std::to_string(d.y));
      const int want_x = at->x + d.dx, want_y = at->y + d.dy;
      ASSERT_TRUE(app.MoveTo(d.x, d.y));
      ASSERT_TRUE(app.X().ButtonDown(d.button));
      // In steps, as a hand moves it.
      if (d.dx != 0 || d.dy != 0) {
        for (int step = 1; step <= 10; ++step) {
          ASSERT_TRUE(app.X().MovePointer(at->x + d.x + d.dx * step / 10, at->y + d.y + d.dy * step / 10));
          std::this_thread::sleep_for(20ms);
        }
      }
      ASSERT_TRUE(app.X().ButtonUp(d.button));
      std::optional<e2e::Geometry> end;
      const bool there = e2e::PollUntil(
          [&] {
            end = app.Position();
            return end && end->x == want_x && end->y == want_y;
          },
          5s, 20ms);
      ASSERT_TRUE(there) << "from " << at->x << "," << at->y << " to " << (end ? end->x : -1) << ","
                         << (end ? end->y : -1) << ", want " << want_x << "," << want_y;
      at = end;
    }
    // Over: the window no longer follows the pointer.
    ASSERT_TRUE(app.X().MovePointer(at->x + 400, at->y + 300));
    std::this_thread::sleep_for(300ms);
    const auto still = app.Position();
    ASSERT_TRUE(still);
    EXPECT_EQ(still->x, at->x);
    EXPECT_EQ(still->y, at->y);
    EXPECT_TRUE(app.Process().Running());
  }
}

// The status tick goes on while the window is held in a move, whichever carries it (the
// system's move loop holds the program's thread until the button is released). Held still
// mid-move while this test takes memory from the system, the physical memory line shows the
// new figure.
TEST(WineWindow, TheStatusTickGoesOnWhileTheWindowIsHeldInAMove) {
  WineApp app;
  ASSERT_TRUE(app.Start());
  const auto start = app.Position();
  ASSERT_TRUE(start);
  ASSERT_TRUE(app.MoveTo(layout::kBareX, layout::kBareY));
  ASSERT_TRUE(app.X().ButtonDown(1));
  ASSERT_TRUE(app.X().MovePointer(start->x + layout::kBareX + 20, start->y + layout::kBareY + 20));
  ASSERT_TRUE(e2e::PollUntil([&] { auto g = app.Position(); return g && g->x == start->x + 20; }, 5s, 20ms))
      << "the move did not start";

  const auto first = app.Capture();
  ASSERT_TRUE(first);
  const long available = e2e::AvailableMegabytes();
  e2e::MemoryBallast ballast(available > 2048 ? 256 : 32);
  const auto later = app.WaitForImage(
      [&](const Image& i) { return e2e::AreaDiffers(*first, i, layout::kTextLine[0]); }, 5s);
  ASSERT_TRUE(app.X().ButtonUp(1));
  EXPECT_TRUE(later.has_value()) << "the physical memory line stayed as it was during the move";
}

TEST(WineWindow, AltXAndTheCloseButtonEndTheProgram) {
  struct Case {
    const char* what;
    bool (*end)(WineApp&);
  } const cases[] = {
      {"Alt+X", [](WineApp& a) { return a.MoveTo(layout::kBareX, layout::kBareY) && a.X().Key("alt+x"); }},
      {"close button",
       [](WineApp& a) { return a.ClickAt(layout::kCloseButton.CentreX(), layout::kCloseButton.CentreY()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WineApp app;
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(c.end(app));
    const auto status = app.Process().WaitExit(20s);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(e2e::ExitedWith(status, 0)) << e2e::DescribeStatus(status);
    EXPECT_TRUE(app.X().Search({"--onlyvisible", "--name", std::string("^") + kWindowName + "$"}).empty());
  }
}

}  // namespace
}  // namespace wine
