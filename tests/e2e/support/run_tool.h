#pragma once
// Runs an external tool (xdotool, xwd, xprop, the snapshot tool) to its end and collects its
// standard output. A tool that hangs is killed by its process id after the time-out.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "e2e/support/child_process.h"

namespace e2e {

struct ToolResult {
  std::optional<int> status;  // the wait status; nothing when the tool could not be started
  std::string out;
  bool timed_out = false;
  bool Ok() const { return !timed_out && ExitedWith(status, 0); }
};

// `quiet` drops the tool's error output, for questions whose answer may well be "no such
// window".
inline ToolResult RunTool(const std::vector<std::string>& argv,
                          const std::vector<std::string>& environment = {}, bool quiet = false,
                          std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  ToolResult result;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return result;
  SpawnOptions options;
  options.environment = environment;
  options.stdout_fd = fds[1];
  options.quiet = quiet;
  ChildProcess child = ChildProcess::Spawn(argv, options);
  ::close(fds[1]);
  if (!child.Started()) {
    ::close(fds[0]);
    return result;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, int(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of output: the tool has finished or closed it
    result.out.append(buffer, std::size_t(n));
  }
  ::close(fds[0]);
  if (result.timed_out) {
    child.Kill();
  } else {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (!child.WaitExit(std::max(left, std::chrono::milliseconds(0)))) {
      result.timed_out = true;
      child.Kill();
    }
  }
  result.status = child.Status();
  return result;
}

}  // namespace e2e
