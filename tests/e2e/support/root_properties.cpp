/*
 * Writes both root-window properties over a short-lived X connection of its own, which is closed
 * again before returning.
 */
#include "e2e/support/root_properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace e2e {

bool PublishWorkArea(const std::string& display, bool manager_running, const long (&area)[4]) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return false;
  const Window root = DefaultRootWindow(d);
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  const Atom workarea = XInternAtom(d, "_NET_WORKAREA", False);
  // Xlib reads format 32 data as an array of C long, even where long has 64 bits, so this and
  // `area` must not become int.
  const long check_window = manager_running ? long(root) : 0x3fffffffL;  // no such window
  XChangeProperty(d, root, check, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&check_window), 1);
  // The count is in items, not bytes: x, y, width and height.
  XChangeProperty(d, root, workarea, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(area), 4);
  XSync(d, False);
  XCloseDisplay(d);  // root properties outlive the client that set them
  return true;
}

}  // namespace e2e
