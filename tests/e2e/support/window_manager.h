#pragma once
// A real window manager (openbox) on a display, for behaviour that must hold whether one runs
// or not. Started and stopped by its process id; stopping it asks it to leave cleanly so the
// windows it managed go back to the root.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "e2e/support/child_process.h"
#include "e2e/support/wait.h"
#include "e2e/support/x_session.h"

namespace e2e {

class WindowManager {
 public:
  WindowManager() = default;
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  ~WindowManager() { Stop(); }

  testing::AssertionResult Start(const std::string& display) {
    display_ = display;
    const XSession x(display);
    // A manager stopped a moment ago may still hold the display until the server has seen
    // it go.
    if (!PollUntil([&] { return !x.HasWindowManager(); }, 5s, 50ms)) {
      return testing::AssertionFailure() << "a window manager already runs on " << display;
    }
    SpawnOptions options;
    options.environment = EnvironmentFor(display);
    options.quiet = true;
    // openbox gives up when it finds the manager selection still taken; that clears as soon
    // as the server has dropped the last manager, so a few tries are enough.
    for (int attempt = 0; attempt < 3; ++attempt) {
      process_ = ChildProcess::Spawn({"openbox", "--sm-disable"}, options);
      if (!process_.Started()) return testing::AssertionFailure() << "cannot start openbox";
      PollUntil([&] { return !process_.Running() || x.HasWindowManager(); }, 15s, 50ms);
      if (process_.Running() && x.HasWindowManager()) return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "openbox did not take over the display: "
                                       << DescribeStatus(process_.Status());
  }

  // Asks the manager to leave and waits until the display is free of it.
  void Stop() {
    if (!process_.Running()) return;
    process_.Signal(SIGTERM);
    if (!process_.WaitExit(5s)) process_.Kill();
    const XSession x(display_);
    PollUntil([&] { return !x.HasWindowManager(); }, 5s, 50ms);
  }

 private:
  ChildProcess process_;
  std::string display_;
};

}  // namespace e2e
