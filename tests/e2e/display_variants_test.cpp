// The real window on the X servers it may meet: screens of 15, 16, 24 and 30 bits, a server
// without MIT-SHM, each also scaled where the pixels take another way there; and many starts
// ended at once, at any moment of start-up.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/orvane_app.h"
#include "e2e/support/private_display.h"
#include "e2e/support/proc_status.h"
#include "e2e/support/program_window.h"
#include "e2e/support/scaled_image.h"

namespace e2e {
namespace {

// Within what a screen of fewer bits per channel keeps of a colour.
bool Near(Rgb shown, Rgb wanted, int tolerance) {
  return std::abs(int(shown.r) - int(wanted.r)) <= tolerance && std::abs(int(shown.g) - int(wanted.g)) <= tolerance &&
         std::abs(int(shown.b) - int(wanted.b)) <= tolerance;
}

TEST(DisplayVariants, TheWindowShowsItsFrameOnEveryTrueColorDepthAndWithoutSharedMemory) {
  const struct {
    const char* name;
    const char* screen;
    std::vector<std::string> extra;
    int tolerance;  // per channel: 5 bits lose up to 7 of 8 bits' values
    int scale = 1;  // ORVANE_SCALE
  } cases[] = {
      {"15 bits", "1024x768x15", {}, 8},
      {"16 bits", "1024x768x16", {}, 8},
      {"24 bits", "1024x768x24", {}, 0},
      {"30 bits", "1024x768x30", {}, 1},
      {"24 bits without MIT-SHM", "1024x768x24", {"-extension", "MIT-SHM"}, 0},
      // Converted pixel by pixel, or sent through the socket, each block still of one colour.
      {"16 bits at 2x", "1920x1200x16", {}, 8, 2},
      {"24 bits without MIT-SHM at 2x", "1920x1200x24", {"-extension", "MIT-SHM"}, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateDisplay server(c.screen, c.extra);
    ASSERT_TRUE(server.Ok()) << "cannot start Xvfb with " << c.screen;
    XSession x(server.Display());
    SpawnOptions spawn;
    spawn.environment = EnvironmentFor(server.Display());
    spawn.environment.push_back("ORVANE_SCALE=" + std::to_string(c.scale));
    ChildProcess app = ChildProcess::Spawn({OrvaneBinary()}, spawn);
    ASSERT_TRUE(app.Started());
    const WindowId window = WaitForWindowOf(x, app);
    ASSERT_TRUE(app.Running()) << DescribeStatus(app.Status());
    ASSERT_NE(window, 0u) << "no window of the program appeared";
    std::optional<Image> image;
    const bool drawn = PollUntil(
        [&] {
          const auto captured = x.CaptureWindow(window);
          image = captured ? Unscaled(*captured, c.scale) : std::nullopt;
          return image && image->width == layout::kWidth && image->height == layout::kHeight &&
                 Near(image->At(0, 100), colours::kOutline, c.tolerance) &&
                 Near(image->At(layout::kBareX, layout::kBareY), colours::kBackground, c.tolerance) &&
                 CountPixels(*image, layout::kTextLine[0], IsDark) > 20;
        },
        15s, 50ms);
    EXPECT_TRUE(drawn) << "no complete first frame"
                       << (image ? " (outline pixel " + std::to_string(image->At(0, 100).r) + ")" : "");
    ASSERT_TRUE(app.Signal(SIGTERM));
    EXPECT_TRUE(ExitedWith(app.WaitExit(10s), 0));
  }
}

// Whether the process has a handler for SIGTERM (SigCgt of /proc/<pid>/status).
bool CatchesTermination(pid_t pid) {
  const auto caught = StatusField(pid, "SigCgt");
  return caught && (std::stoull(*caught, nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
}

TEST(DisplayVariants, FiftyStartsEndedAtAnyMomentAllEndCleanly) {
  const std::string display = DefaultDisplay();
  ASSERT_FALSE(display.empty()) << "no DISPLAY to run the window on";
  SpawnOptions spawn;
  spawn.environment = EnvironmentFor(display);
  spawn.quiet = true;
  std::vector<ChildProcess> starts;
  for (int i = 0; i < 50; ++i) {
    starts.push_back(ChildProcess::Spawn({OrvaneBinary()}, spawn));
    ASSERT_TRUE(starts.back().Started());
    // Termination requests land from the opening of the display to after the first frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(i % 10 * 7));
    if (i % 5 == 4) {
      for (std::size_t k = starts.size() - 5; k < starts.size(); ++k) {
        // Not before the program handles the request (its first statement): until then the
        // signal's default action is the loader's business, not the program's.
        EXPECT_TRUE(PollUntil([&] { return CatchesTermination(starts[k].Pid()); }, 10s, 1ms));
        starts[k].Signal(SIGTERM);
      }
    }
  }
  for (std::size_t k = 0; k < starts.size(); ++k) {
    SCOPED_TRACE(k);
    const auto status = starts[k].WaitExit(15s);
    EXPECT_TRUE(ExitedWith(status, 0)) << DescribeStatus(status);
  }
}

}  // namespace
}  // namespace e2e
