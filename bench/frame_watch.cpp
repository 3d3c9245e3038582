#include "bench/frame_watch.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "bench/cpu_clock.h"

extern char** environ;

namespace bench {
namespace {

// A window can go between an event and our request about it; such errors only mean that
// the request did nothing.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// One channel of a true-colour pixel, scaled to 8 bits whatever the mask's width.
std::uint8_t Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = __builtin_ctzl(mask);
  const unsigned long bits = mask >> shift;
  return std::uint8_t(((pixel & mask) >> shift) * 255u / bits);
}

bool Grab(Display* display, Window window, double ms, Capture* out) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(display, window, &a)) return false;
  XImage* image = XGetImage(display, window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  out->ms = ms;
  out->width = a.width;
  out->height = a.height;
  out->pixels.resize(std::size_t(a.width) * std::size_t(a.height));
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const unsigned long p = image->bits_per_pixel == 32
                                  ? reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line)[x]
                                  : XGetPixel(image, x, y);
      out->pixels[std::size_t(y) * std::size_t(a.width) + std::size_t(x)] = {
          Channel(p, image->red_mask), Channel(p, image->green_mask), Channel(p, image->blue_mask)};
    }
  }
  XDestroyImage(image);
  return true;
}

// Damage on every window below `window` too: a toolkit that draws into child windows
// (Xt's widgets) changes what the top-level window shows without drawing on it.
void WatchTree(Display* display, Window window) {
  XDamageCreate(display, window, XDamageReportNonEmpty);
  Window root_return = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root_return, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) WatchTree(display, children[i]);
  if (children != nullptr) XFree(children);
}

pid_t Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + argv[0]);
  }
  return pid;
}

}  // namespace

Watch WatchFirstWindow(Display* display, const std::vector<std::string>& argv, double still_ms,
                       double timeout_ms) {
  int damage_event = 0, damage_error = 0;
  if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
    throw std::runtime_error("the X server has no DAMAGE extension");
  }
  XSetErrorHandler(IgnoreError);
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, True);  // nothing from an earlier run may count for this one

  Watch watch;
  const double t0 = WallSeconds();
  const auto since = [t0] { return (WallSeconds() - t0) * 1e3; };
  const pid_t pid = Spawn(argv);

  Window window = 0;
  bool changed = false;
  double last_change = 0;
  for (;;) {
    const double now = since();
    if (now > timeout_ms || (window != 0 && now - last_change > still_ms)) break;
    if (XPending(display) == 0) {
      if (changed) {
        // Every reported change so far is in one capture: the batch of events is drained.
        Capture c;
        if (Grab(display, window, now, &c) && (watch.captures.empty() || !(c == watch.captures.back()))) {
          watch.captures.push_back(std::move(c));
        }
        changed = false;
        last_change = now;
        continue;
      }
      const double wait = window != 0 ? still_ms - (now - last_change) : timeout_ms - now;
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, int(wait) + 1);
      continue;
    }
    XEvent e;
    XNextEvent(display, &e);
    if (e.type == CreateNotify && e.xcreatewindow.parent == root && window == 0) {
      // Watched from its creation, so that no drawing right after the map goes unreported.
      XDamageCreate(display, e.xcreatewindow.window, XDamageReportNonEmpty);
    } else if (e.type == MapNotify && e.xmap.event == root && window == 0) {
      XWindowAttributes a;
      if (XGetWindowAttributes(display, e.xmap.window, &a) && a.width >= 16 && a.height >= 16) {
        window = e.xmap.window;
        watch.mapped_ms = now;
        WatchTree(display, window);
        changed = true;  // what the map itself shows (the background, or nothing yet)
      }
    } else if (e.type == damage_event + XDamageNotify) {
      XDamageSubtract(display, reinterpret_cast<XDamageNotifyEvent*>(&e)->damage, None, None);
      if (window != 0) changed = true;
    }
  }

  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  XSelectInput(display, root, NoEventMask);
  XSync(display, True);
  return watch;
}

}  // namespace bench
