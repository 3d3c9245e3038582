#pragma once
// Finding the program's window on an X display, as every end-to-end test finds it: the one
// visible window its process names (_NET_WM_PID, which the backend sets) or, given the windows
// of the program's name that were there before it started, the one new window of that name.
#include <algorithm>
#include <string>
#include <vector>

#include "e2e/support/child_process.h"
#include "e2e/support/wait.h"
#include "e2e/support/x_session.h"

namespace e2e {

inline const char* const kWindowName = "Orvane内存整理器";

// The visible windows of the program's name on `x`'s display now.
inline std::vector<WindowId> WindowsNamedAsOurs(const XSession& x) {
  return x.Search({"--onlyvisible", "--name", std::string("^") + kWindowName + "$"});
}

// Waits up to 15 s for the one visible window of `process` on `x`'s display; 0 when none
// appeared or the process ended first. With `named_before` (WindowsNamedAsOurs before the
// start), a new window of the program's name counts as the process's too.
inline WindowId WaitForWindowOf(const XSession& x, ChildProcess& process,
                                const std::vector<WindowId>* named_before = nullptr) {
  WindowId window = 0;
  PollUntil(
      [&] {
        if (!process.Running()) return true;
        std::vector<WindowId> ours = x.Search({"--onlyvisible", "--pid", std::to_string(process.Pid())});
        if (ours.empty() && named_before != nullptr) {
          for (WindowId w : WindowsNamedAsOurs(x)) {
            if (std::find(named_before->begin(), named_before->end(), w) == named_before->end()) ours.push_back(w);
          }
        }
        if (ours.size() == 1) window = ours.front();
        return ours.size() == 1;
      },
      15s, 50ms);
  return process.Running() ? window : 0;
}

}  // namespace e2e
