#pragma once
// Watching a program's first window appear: it spawns the program on $DISPLAY and records,
// from the moment of the spawn, when its first top-level window is mapped and what the
// window shows after each change the server reports (XDamage), until the window has been
// still for a while. Damage events, not polling, so that watching does not slow down the
// server the program is drawing through.
#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Capture {
  double ms = 0;  // since the spawn
  int width = 0, height = 0;
  std::vector<Rgb> pixels;  // row by row
  Rgb At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
  friend bool operator==(const Capture& a, const Capture& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
  }
};

struct Watch {
  double mapped_ms = -1;           // the window's MapNotify; -1 when no window came
  std::vector<Capture> captures;   // at the map and after each reported change, in order
};

// Spawns `argv` and watches its first top-level window (at least 16 x 16) until no change
// has been reported for `still_ms`, or `timeout_ms` after the spawn; then ends the program
// (SIGTERM) and waits for it.
Watch WatchFirstWindow(Display* display, const std::vector<std::string>& argv, double still_ms,
                       double timeout_ms);

}  // namespace bench
