#pragma once
// An X server of the test's own, started as the project starts every one (scripts/xvfb.sh):
// Xvfb on a display number it picks itself, so no other test or user shares it, reachable
// only through its local socket. The test that started it stops it, by its process id, when
// it ends, or earlier on purpose.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/support/child_process.h"
#include "e2e/support/wait.h"

namespace e2e {

class PrivateDisplay {
 public:
  // `screen` is Xvfb's WIDTHxHEIGHTxDEPTH; `extra` more arguments ("-extension", "MIT-SHM").
  explicit PrivateDisplay(const std::string& screen = "1024x768x24", const std::vector<std::string>& extra = {}) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    SpawnOptions options;
    options.quiet = true;
    options.pass_as_fd3 = fds[1];
    std::vector<std::string> argv{std::string(ORVANE_SOURCE_DIR) + "/scripts/xvfb.sh", "3", screen};
    argv.insert(argv.end(), extra.begin(), extra.end());
    server_ = ChildProcess::Spawn(argv, options);
    ::close(fds[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (server_.Started() && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) {
        if (!server_.Running()) break;
        continue;
      }
      char c = 0;
      if (::read(fds[0], &c, 1) != 1) break;
      if (c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) {
      display_ = ":" + number;
    }
  }

  bool Ok() const { return !display_.empty(); }
  const std::string& Display() const { return display_; }
  ChildProcess& Server() { return server_; }

 private:
  ChildProcess server_;
  std::string display_;
};

}  // namespace e2e
