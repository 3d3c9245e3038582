#pragma once
// A window manager made for the test: it maps and places windows as they ask, names itself
// as the conventions have it, and advertises _NET_WM_MOVERESIZE, but never moves a window when
// asked to. A drag under it must still follow the pointer and end at the release. It runs
// in a child process of the test (forked, its own connection), ended by its process id.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "e2e/support/wait.h"
#include "e2e/support/x_session.h"

namespace e2e {

class StandInManager {
 public:
  StandInManager() = default;
  StandInManager(const StandInManager&) = delete;
  StandInManager& operator=(const StandInManager&) = delete;
  ~StandInManager() { Stop(); }

  // True once it manages the display.
  bool Start(const std::string& display) {
    Stop();
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) ::_exit(Run(display));
    const XSession x(display);
    return PollUntil([&] { return x.HasWindowManager() || !Running(); }, 10s, 20ms) && Running();
  }

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  bool Running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

  // The child's whole life: take the display's redirection, name itself, then serve requests.
  static int Run(const std::string& display);

  pid_t pid_ = -1;
};

}  // namespace e2e
