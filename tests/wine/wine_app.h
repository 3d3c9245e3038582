#pragma once
// The Windows build of the program as a test drives it: orvane.exe started under Wine on the
// test's X display, its window found by name, read back with xwd and driven with xdotool as
// the X11 program is. Wine's settings (WINEPREFIX and the rest) come from the test command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "e2e/support/child_process.h"
#include "e2e/support/display_keeper.h"
#include "e2e/support/layout.h"
#include "e2e/support/pixels.h"
#include "e2e/support/wait.h"
#include "e2e/support/x_session.h"

namespace wine {

using namespace std::chrono_literals;

inline const char* const kWindowName = "Orvane内存整理器";

inline std::string Display() {
  const char* d = std::getenv("DISPLAY");
  return d != nullptr ? d : "";
}

inline std::vector<std::string> WineEnvironment(const std::string& display, const std::string& path_prefix = {}) {
  std::vector<std::string> env = e2e::EnvironmentFor(display, path_prefix);
  for (const char* name : {"WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "WINELOADER", "WINESERVER"}) {
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
  }
  return env;
}

// The release's progress meter is on screen: both corners of its frame.
inline bool ProgressShown(const e2e::Image& i) {
  const e2e::Rect m = e2e::layout::kProgressMeter;
  return i.At(m.x, m.y) == e2e::colours::kMeterFrame && i.At(m.Right(), m.Bottom()) == e2e::colours::kMeterFrame;
}

// The report of a release's gain is on screen, in green where the meter was.
inline bool ReportShown(const e2e::Image& i) {
  return e2e::CountColour(i, e2e::layout::kReport, e2e::colours::kReportText) > 20;
}

// What became of a release asked for: whether its meter showed, and whether it then went.
struct ReleaseSeen {
  bool shown = false;
  bool over = false;
};

class WineApp {
 public:
  // On the test command's display, or on `display` (one with a window manager of its own).
  explicit WineApp(const std::string& display = Display()) : display_(display), x_(display), keeper_(display) {}
  WineApp(const WineApp&) = delete;
  WineApp& operator=(const WineApp&) = delete;
  ~WineApp() { child_.Kill(); }

  // Starts orvane.exe and waits until its window shows its first frame, blown up `scale`
  // times. `prefix`, when given, is the Wine prefix to run it in instead of the test command's;
  // `path_prefix` goes before PATH (programs that stand in for the desktop's); `environment`
  // ("NAME=value" entries) is added to the program's.
  testing::AssertionResult Start(int scale = 1, const std::string& prefix = {}, const std::string& path_prefix = {},
                                 const std::vector<std::string>& environment = {}) {
    if (!keeper_.Connected()) return testing::AssertionFailure() << "cannot connect to display " << display_;
    x_.MovePointer(0, 0);
    const std::vector<std::string> by_name{"--onlyvisible", "--name", std::string("^") + kWindowName + "$"};
    const std::vector<e2e::WindowId> before = x_.Search(by_name);
    e2e::SpawnOptions spawn;
    spawn.environment = WineEnvironment(display_, path_prefix);
    if (!prefix.empty()) {
      std::erase_if(spawn.environment, [](const std::string& v) { return v.starts_with("WINEPREFIX="); });
      spawn.environment.push_back("WINEPREFIX=" + prefix);
    }
    spawn.environment.insert(spawn.environment.end(), environment.begin(), environment.end());
    spawn.quiet = true;
    int error = 0;
    child_ = e2e::ChildProcess::Spawn({"wine", ORVANE_WINDOWS_EXE}, spawn, &error);
    if (!child_.Started()) return testing::AssertionFailure() << "cannot start wine: errno " << error;
    const bool found = e2e::PollUntil(
        [&] {
          if (!child_.Running()) return true;
          std::vector<e2e::WindowId> ours;
          for (e2e::WindowId w : x_.Search(by_name))
            if (std::find(before.begin(), before.end(), w) == before.end()) ours.push_back(w);
          if (ours.size() == 1) window_ = ours.front();
          return ours.size() == 1;
        },
        30s, 50ms);
    if (!child_.Running()) {
      return testing::AssertionFailure() << "orvane.exe ended before showing its window: "
                                         << e2e::DescribeStatus(child_.Status());
    }
    if (!found) return testing::AssertionFailure() << "no window named " << kWindowName << " appeared";
    const bool drawn = e2e::PollUntil(
        [&] {
          const auto image = Capture();
          const e2e::Rect line = e2e::layout::kTextLine[0];
          return image && image->width == e2e::layout::kWidth * scale &&
                 image->height == e2e::layout::kHeight * scale &&
                 image->At(0, 100 * scale) == e2e::colours::kOutline &&
                 image->At(e2e::layout::kBareX * scale, e2e::layout::kBareY * scale) == e2e::colours::kBackground &&
                 e2e::CountPixels(*image, {line.x * scale, line.y * scale, line.width * scale, line.height * scale},
                                  e2e::IsDark) > 20 * scale * scale;
        },
        15s, 50ms);
    if (!drawn) return testing::AssertionFailure() << "the window never showed its first frame";
    return testing::AssertionSuccess();
  }

  const e2e::XSession& X() const { return x_; }
  e2e::WindowId Window() const { return window_; }
  e2e::ChildProcess& Process() { return child_; }
  std::optional<e2e::Image> Capture() const { return x_.CaptureWindow(window_); }
  std::optional<e2e::Geometry> Position() const { return x_.GeometryOf(window_); }
  bool MoveTo(int x, int y) const { return x_.MovePointerIn(window_, x, y); }
  bool ClickAt(int x, int y) const { return MoveTo(x, y) && x_.Click(1); }

  // Watches a release that was just asked for, `timeout` at most: its meter shows while the
  // blocks are committed (each block redraws it at once), then hides.
  ReleaseSeen WatchRelease(std::chrono::milliseconds timeout) const {
    ReleaseSeen seen;
    seen.over = e2e::PollUntil(
        [&] {
          const auto i = Capture();
          if (!i) return false;
          seen.shown |= ProgressShown(*i);
          return seen.shown && !ProgressShown(*i);
        },
        timeout, 5ms);
    return seen;
  }

  // Polls captures until one satisfies `condition`; the capture that did, if any.
  template <class Condition>
  std::optional<e2e::Image> WaitForImage(Condition condition, std::chrono::milliseconds timeout) const {
    return e2e::FirstThatHolds([this] { return Capture(); }, condition, timeout, 10ms);
  }

 private:
  std::string display_;
  e2e::XSession x_;
  e2e::DisplayKeeper keeper_;
  e2e::ChildProcess child_;
  e2e::WindowId window_ = 0;
};

}  // namespace wine
