#pragma once
// The X tools a user-level test drives a display with: xdotool for the pointer, the keyboard
// and window queries, xwd for the pixels, xprop for properties of the root window. Each call
// runs the tool once with an argument vector against one display.
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/support/run_tool.h"
#include "e2e/support/wait.h"
#include "e2e/support/xwd_image.h"

namespace e2e {

using WindowId = unsigned long;

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// The environment for anything started on `display`: our own, with DISPLAY replaced, PATH
// optionally led by `path_prefix`, and nothing that would send a browser elsewhere.
inline std::vector<std::string> EnvironmentFor(const std::string& display,
                                               const std::string& path_prefix = {}) {
  std::vector<std::string> env;
  env.push_back("DISPLAY=" + display);
  const char* path = std::getenv("PATH");
  std::string p = path != nullptr ? path : "/usr/bin:/bin";
  if (!path_prefix.empty()) p = path_prefix + ":" + p;
  env.push_back("PATH=" + p);
  for (const char* name : {"HOME", "XAUTHORITY", "LANG", "LC_ALL", "TMPDIR", "XDG_RUNTIME_DIR"}) {
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
  }
  return env;
}

class XSession {
 public:
  explicit XSession(std::string display) : display_(std::move(display)) {}
  const std::string& Display() const { return display_; }

  // The windows that match xdotool search criteria (--name, --pid, --onlyvisible, ...).
  std::vector<WindowId> Search(const std::vector<std::string>& criteria) const {
    std::vector<std::string> argv{"xdotool", "search"};
    argv.insert(argv.end(), criteria.begin(), criteria.end());
    std::vector<WindowId> ids;
    std::istringstream lines(Run(argv, true).out);
    std::string line;
    while (std::getline(lines, line)) {
      if (!line.empty()) ids.push_back(std::stoul(line));
    }
    return ids;
  }

  // Position on the screen and size of a window, whoever its parent is.
  std::optional<Geometry> GeometryOf(WindowId w) const {
    const ToolResult r = Run({"xdotool", "getwindowgeometry", "--shell", std::to_string(w)}, true);
    if (!r.Ok()) return std::nullopt;
    Geometry g;
    int found = 0;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq);
      const int value = std::atoi(line.c_str() + eq + 1);
      if (key == "X") g.x = value, ++found;
      if (key == "Y") g.y = value, ++found;
      if (key == "WIDTH") g.width = value, ++found;
      if (key == "HEIGHT") g.height = value, ++found;
    }
    if (found != 4) return std::nullopt;
    return g;
  }

  std::optional<Image> CaptureWindow(WindowId w, std::string* error = nullptr) const {
    return Capture({"xwd", "-silent", "-id", std::to_string(w)}, error);
  }
  std::optional<Image> CaptureRoot(std::string* error = nullptr) const {
    return Capture({"xwd", "-silent", "-root"}, error);
  }

  // Pointer moves return once the server has the pointer there. (xdotool's own --sync waits
  // for a movement, and none comes when the pointer already is at the target.)
  // Puts the pointer where a test starts from: near the screen's corner, off the centred window,
  // so no control starts under it; a few pixels in, since kwin pushes a pointer that reaches a
  // corner (one of its screen edges) back by a pixel, sooner or later as the machine is loaded.
  bool RestPointer() const { return MovePointer(4, 4); }
  bool MovePointer(int x, int y) const {
    if (PointerAt() == std::pair{x, y}) return true;
    if (!Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}).Ok()) return false;
    return PollUntil([&] { return PointerAt() == std::pair{x, y}; }, 5s, 5ms);
  }
  bool MovePointerIn(WindowId w, int x, int y) const {
    const auto g = GeometryOf(w);
    return g && MovePointer(g->x + x, g->y + y);
  }
  bool MovePointerBy(int dx, int dy) const {
    const auto at = PointerAt();
    return at && MovePointer(at->first + dx, at->second + dy);
  }
  // As a device moves it, by so much: nested mutter follows the Xvfb's pointer only by such
  // motion, not by the warps of MovePointer once the pointer is over an X window.
  bool MovePointerRelative(int dx, int dy) const {
    const auto at = PointerAt();
    if (!at) return false;
    if (!Run({"xdotool", "mousemove_relative", "--", std::to_string(dx), std::to_string(dy)}).Ok()) return false;
    return PollUntil([&] { return PointerAt() == std::pair{at->first + dx, at->second + dy}; }, 5s, 5ms);
  }
  std::optional<std::pair<int, int>> PointerAt() const {
    const ToolResult r = Run({"xdotool", "getmouselocation", "--shell"});
    if (!r.Ok()) return std::nullopt;
    int x = -1, y = -1;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("X=", 0) == 0) x = std::atoi(line.c_str() + 2);
      if (line.rfind("Y=", 0) == 0) y = std::atoi(line.c_str() + 2);
    }
    if (x < 0 || y < 0) return std::nullopt;
    return std::pair{x, y};
  }
  bool ButtonDown(int button) const { return Run({"xdotool", "mousedown", std::to_string(button)}).Ok(); }
  bool ButtonUp(int button) const { return Run({"xdotool", "mouseup", std::to_string(button)}).Ok(); }
  bool Click(int button) const { return Run({"xdotool", "click", std::to_string(button)}).Ok(); }
  // A key chord such as "alt+x", to the window that has the input focus.
  bool Key(const std::string& chord) const { return Run({"xdotool", "key", chord}).Ok(); }

  // A window manager that follows the conventions names its check window on the root, and
  // the check window names itself; a manager that has gone leaves the root's entry behind.
  bool HasWindowManager() const {
    const std::string check = CheckWindow({"-root"});
    return !check.empty() && CheckWindow({"-id", check}) == check;
  }
  // A managed window carries the state its manager gave it.
  bool IsManaged(WindowId w) const {
    const ToolResult r = Run({"xprop", "-id", std::to_string(w), "WM_STATE"}, true);
    return r.Ok() && r.out.find("window state") != std::string::npos;
  }

  ToolResult Run(const std::vector<std::string>& argv, bool quiet = false) const {
    return RunTool(argv, EnvironmentFor(display_), quiet);
  }

 private:
  std::optional<Image> Capture(const std::vector<std::string>& argv, std::string* error) const {
    const ToolResult r = Run(argv);
    if (!r.Ok()) {
      if (error != nullptr) *error = argv[0] + " failed: " + DescribeStatus(r.status);
      return std::nullopt;
    }
    return ParseXwd(r.out, error);
  }

  std::string CheckWindow(const std::vector<std::string>& which) const {
    std::vector<std::string> argv{"xprop"};
    argv.insert(argv.end(), which.begin(), which.end());
    argv.push_back("_NET_SUPPORTING_WM_CHECK");
    const ToolResult r = Run(argv, true);
    const auto at = r.out.find("window id # ");
    if (!r.Ok() || at == std::string::npos) return {};
    std::string id = r.out.substr(at + 12);
    return id.substr(0, id.find_first_of(" \n,"));
  }

  std::string display_;
};

}  // namespace e2e
