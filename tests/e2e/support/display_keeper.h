#pragma once
// A client that stays connected to a display for as long as a test uses it. An X server that
// was not told -noreset starts afresh whenever its last client leaves, and puts the pointer
// back in the middle of the screen; between the short-lived tool runs of a test that would
// undo every pointer move made while the program is not running. The keeper is an xdotool
// that reports once it is connected and then waits; it is ended by its process id.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e/support/child_process.h"
#include "e2e/support/x_session.h"

namespace e2e {

class DisplayKeeper {
 public:
  explicit DisplayKeeper(const std::string& display) {
    // A server in the middle of starting afresh refuses connections for a moment: try again.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!connected_ && std::chrono::steady_clock::now() < deadline) {
      connected_ = Connect(display, deadline);
      if (!connected_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  bool Connected() const { return connected_; }

 private:
  bool Connect(const std::string& display, std::chrono::steady_clock::time_point deadline) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    SpawnOptions options;
    options.environment = EnvironmentFor(display);
    options.stdout_fd = fds[1];
    options.quiet = true;
    // Longer than any test, short enough not to linger if the runner itself is killed.
    process_ = ChildProcess::Spawn({"xdotool", "getmouselocation", "sleep", "900"}, options);
    ::close(fds[1]);
    bool reported = false;
    while (process_.Started() && !reported && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char c = 0;
      if (::read(fds[0], &c, 1) != 1) break;  // it could not connect and has ended
      reported = c == '\n';
    }
    ::close(fds[0]);
    if (!reported) process_.Kill();
    return reported;
  }

  ChildProcess process_;
  bool connected_ = false;
};

}  // namespace e2e
