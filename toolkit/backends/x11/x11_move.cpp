// Moving a window with the pointer. A window manager that offers _NET_WM_MOVERESIZE does it
// best (it knows its snapping, edges and other screens), so it is asked first, and under a
// Wayland compositor always; without one the backend grabs the pointer and moves the window
// by the pointer's travel itself. Both run while the program's loop goes on: timers tick and
// paints happen during a drag.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "toolkit/backends/x11/x11_backend.h"
#include "toolkit/backends/x11/x11_state.h"

#include <X11/Xatom.h>

namespace toolkit {
namespace {

constexpr long kMoveResizeMove = 8;  // _NET_WM_MOVERESIZE direction: move

unsigned XButtonOf(int button) {
  switch (button) {
    case kLeftButton: return Button1;
    case kMiddleButton: return Button2;
    case kRightButton: return Button3;
    default: return 0;
  }
}

// Read afresh at each move: a manager may have started, or gone, since the last. A manager
// that has gone can leave _NET_SUPPORTED behind, so it must still run.
bool ManagerMoves(X11State& s) {
  const X11Atoms& a = s.atoms;
  if (!ManagerRunning(s)) return false;
  const auto supported = ReadProperty32(s.display, s.root, a.net_supported, XA_ATOM);
  return std::find(supported.begin(), supported.end(), a.net_wm_moveresize) != supported.end();
}

// A Wayland compositor places the X windows itself and ignores a client's XMoveWindow, so a
// move of our own would leave the window where it is: there the manager's move is the only
// one honoured, whether its X window manager advertises it or not. The XWAYLAND extension
// names such a server; older ones (Xwayland 22) carry no such mark, and the session's
// WAYLAND_DISPLAY tells instead. A nested plain server started from a Wayland session
// inherits that variable too, so the request also needs someone on the root to hear it: a
// manager redirects the root's children, and without one the move of our own still works.
bool CompositorMoves(X11State& s) {
  int opcode = 0, event = 0, error = 0;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool xwayland = XQueryExtension(s.display, "XWAYLAND", &opcode, &event, &error) ||
                        (wayland != nullptr && *wayland != '\0');
  if (!xwayland) return false;
  XWindowAttributes root{};
  return XGetWindowAttributes(s.display, s.root, &root) &&
         (root.all_event_masks & SubstructureRedirectMask) != 0;
}

// Where the release of `button` that is queued (in Xlib's queue or on the socket) happened,
// without taking it or anything else off the queue: the toolkit still gets it.
std::optional<Point> QueuedRelease(X11State& s, unsigned button) {
  struct Wanted {
    X11State* s;
    unsigned button;
    std::optional<Point> at;
  } wanted{&s, button, std::nullopt};
  const auto look = [](Display*, XEvent* ev, XPointer arg) -> Bool {
    auto* w = reinterpret_cast<Wanted*>(arg);
    if (!w->at && ev->type == ButtonRelease && ev->xbutton.button == w->button && w->s->Find(ev->xbutton.window)) {
      w->at = Point{ev->xbutton.x_root, ev->xbutton.y_root};
    }
    return False;  // nothing is taken
  };
  XEvent unused;
  XCheckIfEvent(s.display, &unused, look, reinterpret_cast<XPointer>(&wanted));
  return wanted.at;
}

void MoveTo(X11State& s, int x_root, int y_root) {
  const X11Move& m = s.move;
  XMoveWindow(s.display, m.xid, m.window_start.x + x_root - m.pointer_start.x,
              m.window_start.y + y_root - m.pointer_start.y);
}

}  // namespace

void X11Backend::BeginMove(WindowId id, int button, const std::function<void()>& /*pump*/) {
  X11State& s = *s_;
  const X11Window* w = s.Find(id);
  const unsigned x_button = XButtonOf(button);
  if (w == nullptr || s.closed || x_button == 0) return;
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  if (!XQueryPointer(s.display, s.root, &root, &child, &rx, &ry, &wx, &wy, &mask)) return;
  EndMove(s);
  s.manager_move.active = false;
  // The press may have waited in the queue while the program was busy (a release runs its
  // loops without looking at input), and the pointer has travelled since: the move counts
  // from where the press was, so the window follows the whole drag.
  const Point from = s.last_press.button == x_button ? s.last_press.root : Point{rx, ry};
  const Point window_at = WindowPosition(id);
  if ((mask & (Button1Mask << (x_button - 1))) == 0) {
    // Released already: the whole drag happened while the press waited, and its release is
    // queued behind it. The window goes where the drag would have taken it.
    if (const std::optional<Point> end = QueuedRelease(s, x_button)) {
      if (*end != from) XMoveWindow(s.display, w->xid, window_at.x + end->x - from.x, window_at.y + end->y - from.y);
    }
    return;
  }

  if (ManagerMoves(s) || CompositorMoves(s)) {
    // Caught up first: the manager's move starts from where the window is when it hears of it.
    if (from != Point{rx, ry}) XMoveWindow(s.display, w->xid, window_at.x + rx - from.x, window_at.y + ry - from.y);
    // The manager needs the pointer; the press's grab is ours until we let it go.
    XUngrabPointer(s.display, CurrentTime);
    SendMoveResize(s, w->xid, {rx, ry}, kMoveResizeMove, x_button);
    s.manager_move = {true, w->xid, x_button, 0};
    // The release goes to the manager, never to us: without this the toolkit would hold the
    // press and the hover it had when the move began.
    const Point at = FromScreen(id, {rx, ry});
    BackendEvent leave;
    leave.kind = BackendEvent::Kind::PointerLeave;
    leave.window = id;
    leave.x = at.x;
    leave.y = at.y;
    s.synthetic.push_back(leave);
    return;
  }

  if (XGrabPointer(s.display, w->xid, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                   GrabModeAsync, None, None, CurrentTime) != GrabSuccess) {
    return;
  }
  s.move.active = true;
  s.move.xid = w->xid;
  s.move.button = x_button;
  s.move.pointer_start = from;
  s.move.window_start = window_at;
  if (from != Point{rx, ry}) MoveTo(s, rx, ry);
}

bool FilterMoveEvent(X11State& s, XEvent& ev) {
  if (!s.move.active) return false;
  if (ev.type == MotionNotify) {
    // Only where the pointer is now matters: skip the motions queued right behind this one.
    XMotionEvent latest = ev.xmotion;
    XEvent next;
    while (XEventsQueued(s.display, QueuedAlready) > 0) {
      XPeekEvent(s.display, &next);
      if (next.type != MotionNotify) break;
      XNextEvent(s.display, &next);
      latest = next.xmotion;
    }
    MoveTo(s, latest.x_root, latest.y_root);
    XFlush(s.display);
    return true;
  }
  if (ev.type == ButtonRelease && ev.xbutton.button == s.move.button) {
    XButtonEvent& b = ev.xbutton;
    MoveTo(s, b.x_root, b.y_root);
    // The server placed the release against where the window was when it happened, which may
    // be before our last move; where the window ends up, the pointer is where it was pressed.
    b.x = s.move.pointer_start.x - s.move.window_start.x;
    b.y = s.move.pointer_start.y - s.move.window_start.y;
    EndMove(s);
    return false;  // the toolkit gets the release, or its press would stay down
  }
  return false;
}

void EndMove(X11State& s) {
  if (!s.move.active) return;
  s.move.active = false;
  if (s.closed) return;
  XUngrabPointer(s.display, CurrentTime);
  XFlush(s.display);
}

}  // namespace toolkit
