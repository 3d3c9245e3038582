// When the screen's layout changes (a monitor unplugged or switched off, the screen made
// smaller), a window can be left where no monitor shows it, out of the pointer's reach.
// A window manager places windows itself then, so there it is left to the manager; without
// one, a window whose title band no monitor shows any more goes back to where it would open.
#include "toolkit/backends/x11/x11_state.h"

#include <X11/extensions/Xrandr.h>

namespace toolkit {

void WatchLayout(X11State& s) {
  // The root's own size changes come as its ConfigureNotify; monitors, outputs and their
  // modes as RandR's notifications.
  XSelectInput(s.display, s.root, StructureNotifyMask);
  if (s.has_randr) {
    XRRSelectInput(s.display, s.root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  }
}

bool OnLayoutChange(X11State& s, XEvent& ev) {
  const bool root_resized = ev.type == ConfigureNotify && ev.xconfigure.window == s.root;
  const bool randr = s.has_randr && (ev.type == s.randr_event_base + RRScreenChangeNotify ||
                                     ev.type == s.randr_event_base + RRNotify);
  if (!root_resized && !randr) return false;
  // Xlib's idea of the screen's size (DisplayWidth) follows only through this.
  if (s.has_randr) XRRUpdateConfiguration(&ev);
  if (ManagerRunning(s)) return true;
  const DesktopLayout desk = ReadDesktop(s);
  for (const auto& [xid, w] : s.windows) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(s.display, xid, &a) || a.map_state != IsViewable) continue;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(s.display, xid, s.root, 0, 0, &x, &y, &child);
    const PixelRect on_screen{x, y, w.screen_size.width, w.screen_size.height};
    if (const auto to = PositionAfterLayoutChange(desk, on_screen, kTitleBandRows * s.scale)) {
      XMoveWindow(s.display, xid, to->x, to->y);
      XFlush(s.display);
    }
  }
  return true;
}

}  // namespace toolkit
