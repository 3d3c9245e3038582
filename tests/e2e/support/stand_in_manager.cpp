// The stand-in manager's own loop, in the forked child (stand_in_manager.h).
#include "e2e/support/stand_in_manager.h"

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace e2e {
namespace {

// Grants clients' map and configure requests on the root window as they come, until the process is
// ended. Before serving them it publishes its check window and supported hints, so that clients
// can tell a manager is present. Errors are swallowed because Xlib's default handler exits the
// process, and a window may vanish before its request is served.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int StandInManager::Run(const std::string& name) {
  Display* d = XOpenDisplay(name.c_str());
  if (d == nullptr) return 1;
  XSetErrorHandler(IgnoreErrors);
  const Window root = DefaultRootWindow(d);
  XSelectInput(d, root, SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(d, False);
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  const Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
  const Atom moveresize = XInternAtom(d, "_NET_WM_MOVERESIZE", False);
  const Atom wm_name = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  const Atom wm_state = XInternAtom(d, "WM_STATE", False);
  const Window self = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
  // Root and check window both carry the same id: a client follows root's property and trusts it
  // only if that window names itself.
  for (const Window w : {root, self}) {
    XChangeProperty(d, w, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&self), 1);
  }
  const char kName[] = "stand-in";
  XChangeProperty(d, self, wm_name, utf8, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(kName),
                  int(sizeof kName - 1));
  const Atom offered[] = {check, moveresize};
  XChangeProperty(d, root, supported, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(offered),
                  2);
  XSync(d, False);
  for (;;) {
    // Events already read into Xlib's queue would not wake poll, so it waits on the socket only
    // when the queue is empty.
    if (XPending(d) == 0) {
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      ::poll(&p, 1, 1000);
      continue;
    }
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type == MapRequest) {
      // Format 32 data is passed as longs, even where a long has 64 bits.
      const long state[] = {NormalState, None};
      XChangeProperty(d, ev.xmaprequest.window, wm_state, wm_state, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(state), 2);
      XMapWindow(d, ev.xmaprequest.window);
    } else if (ev.type == ConfigureRequest) {
      const XConfigureRequestEvent& r = ev.xconfigurerequest;
      XWindowChanges c{};
      c.x = r.x;
      c.y = r.y;
      c.width = r.width;
      c.height = r.height;
      c.border_width = r.border_width;
      c.sibling = r.above;
      c.stack_mode = r.detail;
      // The mask limits the change to the fields the client set: a width-only request leaves x and
      // y alone.
      XConfigureWindow(d, r.window, unsigned(r.value_mask), &c);
    }
    // _NET_WM_MOVERESIZE and everything else: heard, and left alone.
    XFlush(d);
  }
}

}  // namespace e2e
