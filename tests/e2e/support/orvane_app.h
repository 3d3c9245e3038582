#pragma once
// The real program as a test drives it: `orvane` started as a child on an X display, its
// window found by name, its pixels read back with xwd, input sent with xdotool. The test
// ends what it started: the destructor lets go of any button still held and kills the
// program by its process id if it still runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "e2e/support/child_process.h"
#include "e2e/support/display_keeper.h"
#include "e2e/support/layout.h"
#include "e2e/support/pixels.h"
#include "e2e/support/proc_status.h"
#include "e2e/support/program_window.h"
#include "e2e/support/wait.h"
#include "e2e/support/x_session.h"

namespace e2e {

inline std::string OrvaneBinary() { return std::string(ORVANE_BINARY_DIR) + "/app/orvane"; }

// The display the test command started for us.
inline std::string DefaultDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d != nullptr ? d : "";
}

struct StartOptions {
  std::string display;      // empty: DISPLAY
  std::string path_prefix;  // a directory searched before the PATH (a recording opener)
  // Whether Start waits for the first frame, read back from the window; a window partly off
  // the screen cannot be read back whole.
  bool wait_for_frame = true;
  // Whether Start rests the pointer by the display's XTest; on XWayland the pointer is the
  // compositor's, and a warp there leaves XWayland deaf to the compositor's later motion.
  bool rest_pointer = true;
  std::vector<std::string> more_environment{};  // further NAME=value entries
  std::string binary{};  // another build of the program (a sanitized one); empty: this build's
};

class OrvaneApp {
 public:
  OrvaneApp() = default;
  OrvaneApp(const OrvaneApp&) = delete;
  OrvaneApp& operator=(const OrvaneApp&) = delete;
  ~OrvaneApp() {
    for (int button : held_) x_->ButtonUp(button);
    child_.Kill();
  }

  // Starts the program and waits until its window is on the screen with its first frame drawn.
  testing::AssertionResult Start(const StartOptions& options = {}) {
    const std::string display = options.display.empty() ? DefaultDisplay() : options.display;
    if (display.empty()) return testing::AssertionFailure() << "no DISPLAY to run the window on";
    x_.emplace(display);
    keeper_.emplace(display);
    if (!keeper_->Connected()) return testing::AssertionFailure() << "cannot connect to display " << display;
    // The pointer starts at rest near the screen's corner, whatever the last test left it on.
    if (options.rest_pointer && !x_->RestPointer()) return testing::AssertionFailure() << "the pointer does not move";
    const std::vector<WindowId> before = WindowsNamedAsOurs(*x_);

    int error = 0;
    SpawnOptions spawn;
    spawn.environment = EnvironmentFor(display, options.path_prefix);
    spawn.environment.insert(spawn.environment.end(), options.more_environment.begin(),
                             options.more_environment.end());
    std::vector<std::string> argv = launcher_;
    const std::string binary = options.binary.empty() ? OrvaneBinary() : options.binary;
    argv.push_back(binary);
    child_ = ChildProcess::Spawn(argv, spawn, &error);
    if (!child_.Started()) return testing::AssertionFailure() << "cannot start " << binary << ": errno " << error;

    window_ = WaitForWindowOf(*x_, child_, &before);
    if (!child_.Running()) {
      return testing::AssertionFailure() << "orvane ended before showing its window: "
                                         << DescribeStatus(child_.Status());
    }
    if (window_ == 0) return testing::AssertionFailure() << "no window named " << kWindowName << " appeared";
    if (!options.wait_for_frame) return testing::AssertionSuccess();

    // The first frame: the outline, the light surface and the first text line drawn.
    std::string last_error;
    const bool drawn = PollUntil(
        [&] {
          const auto image = x_->CaptureWindow(window_, &last_error);
          return image && image->width == layout::kWidth && image->height == layout::kHeight &&
                 image->At(0, 100) == colours::kOutline &&
                 image->At(layout::kBareX, layout::kBareY) == colours::kBackground &&
                 CountPixels(*image, layout::kTextLine[0], IsDark) > 20;
        },
        15s, 50ms);
    if (!drawn) return testing::AssertionFailure() << "the window never showed its first frame " << last_error;
    return testing::AssertionSuccess();
  }

  // A command that execs the program in place (prlimit with a limit), for the next Start.
  void SetLauncher(std::vector<std::string> launcher) { launcher_ = std::move(launcher); }

  pid_t Pid() const { return child_.Pid(); }
  WindowId Window() const { return window_; }
  const XSession& X() const { return *x_; }
  ChildProcess& Process() { return child_; }
  bool Running() { return child_.Running(); }

  std::optional<Image> Capture(std::string* error = nullptr) const { return x_->CaptureWindow(window_, error); }
  std::optional<Geometry> Position() const { return x_->GeometryOf(window_); }

  // Pointer and buttons, in window pixels.
  bool MoveTo(int x, int y) const { return x_->MovePointerIn(window_, x, y); }
  bool Press(int button) {
    held_.insert(button);
    return x_->ButtonDown(button);
  }
  bool Release(int button) {
    held_.erase(button);
    return x_->ButtonUp(button);
  }
  bool ClickAt(int x, int y, int button = 1) const { return MoveTo(x, y) && x_->Click(button); }
  // Keys go where the input focus is; with no window manager that is the window under the
  // pointer, so the pointer rests on the bare surface first.
  bool Keys(const std::string& chord) const {
    return MoveTo(layout::kBareX, layout::kBareY) && x_->Key(chord);
  }

  std::optional<int> WaitExit(std::chrono::milliseconds timeout) { return child_.WaitExit(timeout); }
  std::optional<long> ResidentKb() const { return e2e::ResidentKb(child_.Pid()); }

  // Polls captures until one satisfies `condition`; the capture that did, if any.
  template <class Condition>
  std::optional<Image> WaitForImage(Condition condition, std::chrono::milliseconds timeout) const {
    return FirstThatHolds([this] { return Capture(); }, condition, timeout, 10ms);
  }

 private:
  std::optional<XSession> x_;
  std::optional<DisplayKeeper> keeper_;
  ChildProcess child_;
  WindowId window_ = 0;
  std::set<int> held_;
  std::vector<std::string> launcher_;
};

}  // namespace e2e
