#pragma once
// The real program in a mount namespace of its own, so that a test can lay a file of its choice
// over one of the program's /proc files without touching what the rest of the machine reads.
// The program is started through unshare, which execs it in place: the process id is the
// program's. The namespace ends with the program, so nothing laid over /proc outlives it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/support/child_process.h"
#include "e2e/support/display_keeper.h"
#include "e2e/support/layout.h"
#include "e2e/support/pixels.h"
#include "e2e/support/program_window.h"
#include "e2e/support/run_tool.h"
#include "e2e/support/wait.h"
#include "e2e/support/x_session.h"

namespace e2e {

// Whether this test may make mount namespaces and lay a file over /proc in them: the very
// mount the tests make, in a namespace that ends with the mount command.
inline testing::AssertionResult MountNamespacesAllowed() {
  const ToolResult r = RunTool({"unshare", "--mount", "--propagation", "private", "--", "mount", "--bind",
                                "/dev/null", "/proc/meminfo"},
                               {}, true, std::chrono::seconds(10));
  if (!r.Ok()) {
    return testing::AssertionFailure() << "unshare --mount with a bind mount: " << DescribeStatus(r.status);
  }
  return testing::AssertionSuccess();
}

class NamespacedOrvane {
 public:
  NamespacedOrvane() = default;
  NamespacedOrvane(const NamespacedOrvane&) = delete;
  NamespacedOrvane& operator=(const NamespacedOrvane&) = delete;
  ~NamespacedOrvane() { child_.Kill(); }

  // Starts the program and waits until its window is on the screen with its first frame drawn.
  testing::AssertionResult Start(const std::string& display, const std::string& binary) {
    x_.emplace(display);
    keeper_.emplace(display);
    if (!keeper_->Connected()) return testing::AssertionFailure() << "cannot connect to display " << display;
    if (!x_->MovePointer(0, 0)) return testing::AssertionFailure() << "the pointer does not move";
    SpawnOptions spawn;
    spawn.environment = EnvironmentFor(display);
    int error = 0;
    child_ =
        ChildProcess::Spawn({"unshare", "--mount", "--propagation", "private", "--", binary}, spawn, &error);
    if (!child_.Started()) return testing::AssertionFailure() << "cannot start unshare: errno " << error;
    window_ = WaitForWindowOf(*x_, child_);
    if (!child_.Running()) {
      return testing::AssertionFailure()
             << "orvane ended before showing its window: " << DescribeStatus(child_.Status());
    }
    if (window_ == 0) return testing::AssertionFailure() << "no window of process " << child_.Pid() << " appeared";
    const bool drawn = PollUntil(
        [&] {
          const auto image = Capture();
          return image && image->width == layout::kWidth && image->height == layout::kHeight &&
                 CountPixels(*image, layout::kTextLine[0], IsDark) > 20;
        },
        15s, 50ms);
    if (!drawn) return testing::AssertionFailure() << "the window never showed its first frame";
    return testing::AssertionSuccess();
  }

  pid_t Pid() const { return child_.Pid(); }
  bool Running() { return child_.Running(); }
  ChildProcess& Process() { return child_; }
  std::optional<Image> Capture() const { return x_->CaptureWindow(window_); }

  // Lays `file` over `target` for the program alone, and takes it away again.
  testing::AssertionResult BindOver(const std::string& file, const std::string& target) const {
    return InNamespace({"mount", "--bind", file, target});
  }
  testing::AssertionResult Unbind(const std::string& target) const { return InNamespace({"umount", target}); }

  // What a file reads as in the program's namespace.
  std::optional<std::string> ReadInNamespace(const std::string& file) const {
    const ToolResult r = RunTool(EnterNamespace({"cat", file}), {}, true, std::chrono::seconds(10));
    if (!r.Ok()) return std::nullopt;
    return r.out;
  }

 private:
  std::vector<std::string> EnterNamespace(const std::vector<std::string>& command) const {
    std::vector<std::string> argv{"nsenter", "--target", std::to_string(child_.Pid()), "--mount", "--"};
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
  }
  testing::AssertionResult InNamespace(const std::vector<std::string>& command) const {
    const ToolResult r = RunTool(EnterNamespace(command), {}, false, std::chrono::seconds(10));
    if (!r.Ok()) {
      return testing::AssertionFailure() << command[0] << " in the namespace: " << DescribeStatus(r.status);
    }
    return testing::AssertionSuccess();
  }

  std::optional<XSession> x_;
  std::optional<DisplayKeeper> keeper_;
  ChildProcess child_;
  WindowId window_ = 0;
};

}  // namespace e2e
