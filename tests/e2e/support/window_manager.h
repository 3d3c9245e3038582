#pragma once
// A real window manager on a display, for behaviour that must hold whether one runs or not,
// and under each of the managers people run: openbox, xfwm4 with xfce4-panel, mutter in X11
// mode, kwin_x11 and awesome; and the stand-in that advertises moves and makes none
// (stand_in_manager.h). Those that want a session bus get one of their own (dbus-run-session).
// Started and stopped by process id; stopping asks each program to leave cleanly so the
// windows it managed go back to the root.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/support/child_process.h"
#include "e2e/support/stand_in_manager.h"
#include "e2e/support/wait.h"
#include "e2e/support/x_session.h"

namespace e2e {

struct ManagerSpec {
  const char* name;
  // The manager, then programs that belong with it on a desktop (a panel).
  std::vector<std::vector<std::string>> commands;
  const char* package;  // where a missing program comes from
  bool stand_in = false;  // the test's own manager: no program to run
  bool title_bar_after_placing = false;  // frames a window only after it has placed it
};

// A test run with a manager is listed by the manager's name, not by an address.
inline void PrintTo(const ManagerSpec* spec, std::ostream* out) { *out << spec->name; }

inline const ManagerSpec kOpenbox{"openbox", {{"openbox", "--sm-disable"}}, "openbox"};
inline const ManagerSpec kXfwm4{"xfwm4",
                                {{"dbus-run-session", "--", "xfwm4", "--replace", "--compositor=off"},
                                 {"dbus-run-session", "--", "xfce4-panel"}},
                                "xfwm4 and xfce4-panel"};
inline const ManagerSpec kMutter{"mutter", {{"dbus-run-session", "--", "mutter", "--x11", "--replace"}}, "mutter"};
inline const ManagerSpec kKwin{"kwin_x11", {{"dbus-run-session", "--", "kwin_x11", "--replace"}}, "kwin-x11"};
// No _NET_WM_MOVERESIZE; a title bar on every window, so its frame is not the window.
inline const ManagerSpec kAwesome{"awesome", {{"dbus-run-session", "--", "awesome"}}, "awesome", false, true};
inline const ManagerSpec kStandIn{"stand_in", {}, "", true};

// Whether `program` is on the PATH.
inline bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

class WindowManager {
 public:
  WindowManager() = default;
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  ~WindowManager() { Stop(); }

  // The program a spec runs (after dbus-run-session's "--"), so a test can skip without it.
  static std::string ProgramOf(const std::vector<std::string>& command) {
    for (std::size_t i = 0; i + 1 < command.size(); ++i) {
      if (command[i] == "--") return command[i + 1];
    }
    return command.front();
  }
  // Empty when every program of `spec` is installed; else what is missing.
  static std::string Missing(const ManagerSpec& spec) {
    std::string missing;
    for (const auto& command : spec.commands) {
      if (!OnPath(command.front())) missing += command.front() + " ";
      if (!OnPath(ProgramOf(command))) missing += ProgramOf(command) + " ";
    }
    return missing;
  }

  testing::AssertionResult Start(const std::string& display, const ManagerSpec& spec = kOpenbox) {
    display_ = display;
    const XSession x(display);
    // A manager stopped a moment ago may still hold the display until the server has seen
    // it go.
    if (!PollUntil([&] { return !x.HasWindowManager(); }, 5s, 50ms)) {
      return testing::AssertionFailure() << "a window manager already runs on " << display;
    }
    if (spec.stand_in) {
      if (!stand_in_.Start(display)) return testing::AssertionFailure() << "the stand-in manager did not start";
      return testing::AssertionSuccess();
    }
    SpawnOptions options;
    options.environment = EnvironmentFor(display);
    options.environment.push_back("NO_AT_BRIDGE=1");  // no accessibility bus to start and leave behind
    options.quiet = true;
    // A manager gives up when it finds the manager selection still taken; that clears as
    // soon as the server has dropped the last manager, so a few tries are enough.
    for (int attempt = 0; attempt < 3; ++attempt) {
      Stop();
      processes_.push_back({ChildProcess::Spawn(spec.commands.front(), options), IsSession(spec.commands.front())});
      ChildProcess& manager = processes_.back().process;
      if (!manager.Started()) return testing::AssertionFailure() << "cannot start " << spec.name;
      // kwin and mutter take a few seconds on a busy machine.
      PollUntil([&] { return !manager.Running() || x.HasWindowManager(); }, 30s, 50ms);
      if (manager.Running() && x.HasWindowManager()) {
        for (std::size_t i = 1; i < spec.commands.size(); ++i) {
          processes_.push_back({ChildProcess::Spawn(spec.commands[i], options), IsSession(spec.commands[i])});
        }
        return testing::AssertionSuccess();
      }
    }
    return testing::AssertionFailure() << spec.name << " did not take over the display: "
                                       << DescribeStatus(processes_.front().process.Status());
  }

  // Holds the manager still (SIGSTOP) or lets it go on, as a loaded machine does when it
  // leaves it no processor for a while: a request it gets meanwhile waits. The panel is left
  // alone; the stand-in has no process.
  void Pause(bool paused) {
    if (processes_.empty() || !processes_.front().process.Running()) return;
    Started& manager = processes_.front();
    const int signal = paused ? SIGSTOP : SIGCONT;
    if (manager.session) {
      for (pid_t child : ChildrenOf(manager.process.Pid())) ::kill(child, signal);
    } else {
      manager.process.Signal(signal);
    }
  }

  // Asks the programs to leave and waits until the display is free of the manager. Under
  // dbus-run-session the program (and the bus) are the session's children: those get the
  // request, and the session ends with its program.
  void Stop() {
    bool any = false;
    stand_in_.Stop();
    Pause(false);  // a stopped program would not hear the request to leave
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
      ChildProcess& p = it->process;
      if (!p.Running()) continue;
      any = true;
      if (it->session) {
        for (pid_t child : ChildrenOf(p.Pid())) ::kill(child, SIGTERM);
      } else {
        p.Signal(SIGTERM);
      }
      if (!p.WaitExit(10s)) {
        if (it->session) {
          for (pid_t child : ChildrenOf(p.Pid())) ::kill(child, SIGKILL);
        }
        p.Kill();
      }
    }
    processes_.clear();
    if (!any) return;
    const XSession x(display_);
    PollUntil([&] { return !x.HasWindowManager(); }, 5s, 50ms);
  }

 private:
  static std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> out;
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (long child = 0; in >> child;) out.push_back(pid_t(child));
    return out;
  }

  static bool IsSession(const std::vector<std::string>& command) { return command.front() == "dbus-run-session"; }

  struct Started {
    ChildProcess process;
    bool session;  // dbus-run-session: the program and its bus are the process's children
  };
  std::vector<Started> processes_;
  StandInManager stand_in_;
  std::string display_;
};

}  // namespace e2e
