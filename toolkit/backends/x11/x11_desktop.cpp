// The screen as the window manager and the monitors divide it. RandR 1.5 names the monitors
// and which one is primary; older servers may offer Xinerama's list instead (no primary: its
// first screen is where desktops put their panel). _NET_WORKAREA is what a running manager
// leaves free of panels and docks, one rectangle per virtual desktop.
#include <algorithm>
#include <string>

#include "toolkit/backends/x11/x11_backend.h"
#include "toolkit/backends/x11/x11_state.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace toolkit {
namespace {

std::vector<PixelRect> RandrMonitors(X11State& s) {
  std::vector<PixelRect> out;
  if (!s.randr_monitors) return out;
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(s.display, s.root, True, &count);
  if (monitors == nullptr) return out;
  for (int i = 0; i < count; ++i) {
    const XRRMonitorInfo& m = monitors[i];
    const PixelRect r{m.x, m.y, m.width, m.height};
    if (r.Empty()) continue;
    if (m.primary) {
      out.insert(out.begin(), r);
    } else {
      out.push_back(r);
    }
  }
  XRRFreeMonitors(monitors);
  return out;
}

std::vector<PixelRect> XineramaMonitors(X11State& s) {
  std::vector<PixelRect> out;
  int event_base = 0, error_base = 0;
  if (!XineramaQueryExtension(s.display, &event_base, &error_base) || !XineramaIsActive(s.display)) {
    return out;
  }
  int count = 0;
  XineramaScreenInfo* screens = XineramaQueryScreens(s.display, &count);
  if (screens == nullptr) return out;
  for (int i = 0; i < count; ++i) {
    const PixelRect r{screens[i].x_org, screens[i].y_org, screens[i].width, screens[i].height};
    if (!r.Empty()) out.push_back(r);
  }
  XFree(screens);
  return out;
}

std::optional<PixelRect> WorkArea(X11State& s) {
  if (!ManagerRunning(s)) return std::nullopt;
  // Asked for once, when a window first opens, so the atoms are not kept.
  const Atom workarea = XInternAtom(s.display, "_NET_WORKAREA", False);
  const Atom current_desktop = XInternAtom(s.display, "_NET_CURRENT_DESKTOP", False);
  const auto areas = ReadProperty32(s.display, s.root, workarea, XA_CARDINAL);
  const auto current = ReadProperty32(s.display, s.root, current_desktop, XA_CARDINAL);
  std::size_t desktop = current.empty() ? 0 : std::size_t(current[0]);
  if (desktop >= areas.size() / 4) desktop = 0;
  if (areas.size() < 4) return std::nullopt;
  // CARDINALs arrive as unsigned longs; a position left of or above the screen wraps.
  const auto at = [&](std::size_t i) { return int(static_cast<long>(areas[desktop * 4 + i])); };
  const PixelRect r{at(0), at(1), at(2), at(3)};
  if (r.Empty()) return std::nullopt;
  return r;
}

}  // namespace

void FindRandr(X11State& s) {
  // Asked of the server first: libXrandr keeps a record for each connection that it frees at
  // the close only when the server has the extension, so any of its calls on a server
  // without it leaves that record behind.
  int opcode = 0, event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XQueryExtension(s.display, "RANDR", &opcode, &event_base, &error_base)) return;
  if (!XRRQueryExtension(s.display, &event_base, &error_base) || !XRRQueryVersion(s.display, &major, &minor)) return;
  s.has_randr = true;
  s.randr_event_base = event_base;
  s.randr_monitors = major > 1 || (major == 1 && minor >= 5);
}

namespace {

// The running manager's check window, or None.
Window CheckWindow(X11State& s) {
  const Atom check_atom = s.atoms.net_supporting_wm_check;
  const auto check = ReadProperty32(s.display, s.root, check_atom, XA_WINDOW);
  if (check.empty()) return None;
  const auto self = ReadProperty32(s.display, Window(check[0]), check_atom, XA_WINDOW);
  return !self.empty() && self[0] == check[0] ? Window(check[0]) : None;
}

}  // namespace

bool ManagerRunning(X11State& s) { return CheckWindow(s) != None; }

std::string ManagerName(X11State& s) {
  const Window check = CheckWindow(s);
  if (check == None) return {};
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(s.display, check, s.atoms.net_wm_name, 0, 64, False, s.atoms.utf8_string, &actual, &format,
                         &count, &after, &data) == Success &&
      data != nullptr && actual == s.atoms.utf8_string && format == 8) {
    name.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  return name;
}

DesktopLayout ReadDesktop(X11State& s) {
  DesktopLayout desk;
  if (s.closed) return desk;
  desk.screen = {DisplayWidth(s.display, s.screen), DisplayHeight(s.display, s.screen)};
  desk.monitors = RandrMonitors(s);
  if (desk.monitors.empty()) desk.monitors = XineramaMonitors(s);
  desk.work_area = WorkArea(s);
  return desk;
}

DesktopLayout X11Backend::Desktop() { return ReadDesktop(*s_); }

}  // namespace toolkit
