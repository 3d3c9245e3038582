// The end of a move the window manager was asked to make. _NET_WM_MOVERESIZE hands the
// manager the button that began the move, and every manager ends a move begun with the left
// button at its release; with another button some (mutter, for one) go on moving the window
// with the pointer until the next left click, and meanwhile no key reaches the program. So
// the button is watched, and once it is up the manager is told to end the move with
// _NET_WM_MOVERESIZE_CANCEL, which a manager whose move has ended already ignores. The
// manager holds the pointer, so no release reaches us as an event of our window; XInput 2.1
// sends raw releases to whoever asks on the root, grabbed or not, so the watch sleeps until
// one comes. A server without them is asked for the pointer's state every few milliseconds.
//
// A manager that has not grabbed the pointer a moment after it was asked (a loaded machine, a
// manager that advertises the move and never makes it) loses the move to the backend, which
// grabs the pointer itself: a late manager's grab then fails, and the drag is not lost.
//
// kwin_x11 puts the pointer on the point the request names when it takes the request up; late,
// that undoes the travel made since. The watch sees the pointer come back onto that point and
// sends it where it was.
#include <time.h>

#include <algorithm>
#include <cstdlib>

#include "toolkit/backends/x11/x11_state.h"

#include <X11/extensions/XInput2.h>

namespace toolkit {
namespace {

constexpr int kLookEveryMs = 10;
constexpr int kShakePx = 2;
constexpr long kMoveResizeCancel = 11;  // _NET_WM_MOVERESIZE direction: end the move
constexpr long kSourceApplication = 1;  // the request comes from a normal application

bool QueryPointer(X11State& s, Point& at, unsigned& mask) {
  Window root = 0, child = 0;
  int wx = 0, wy = 0;
  return XQueryPointer(s.display, s.root, &root, &child, &at.x, &at.y, &wx, &wy, &mask) != 0;
}

// A Wayland compositor's grab is its own, and the X server sees no release while it holds it;
// but XWayland lets go of every button it believes held as soon as the pointer comes back to
// one of its windows, raw releases included, so they tell there too (weston, sway).
bool RawReleasesTell(const X11State& s) { return s.xi_opcode >= 0; }

}  // namespace

std::int64_t MonotonicMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void FindXInput(X11State& s) {
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(s.display, "XInputExtension", &opcode, &event, &error)) return;
  int major = 2, minor = 1;
  if (XIQueryVersion(s.display, &major, &minor) == Success && (major > 2 || (major == 2 && minor >= 1))) {
    s.xi_opcode = opcode;
  }
}

void WatchRawReleases(X11State& s, bool on) {
  if (s.xi_opcode < 0 || s.closed) return;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  if (on) XISetMask(bits, XI_RawButtonRelease);
  XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
  XISelectEvents(s.display, s.root, &mask, 1);
  XFlush(s.display);
}

bool RawReleaseOf(X11State& s, XEvent& ev, unsigned button) {
  if (!XGetEventData(s.display, &ev.xcookie)) return false;
  const bool ours = ev.xcookie.evtype == XI_RawButtonRelease &&
                    unsigned(static_cast<const XIRawEvent*>(ev.xcookie.data)->detail) == button;
  XFreeEventData(s.display, &ev.xcookie);
  return ours;
}

void SendMoveResize(X11State& s, Window xid, Point root, long direction, unsigned button) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.message_type = s.atoms.net_wm_moveresize;
  e.xclient.format = 32;
  e.xclient.data.l[0] = root.x;
  e.xclient.data.l[1] = root.y;
  e.xclient.data.l[2] = direction;
  e.xclient.data.l[3] = long(button);
  e.xclient.data.l[4] = kSourceApplication;
  XSendEvent(s.display, s.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(s.display);
}

void PushMoveEvent(X11State& s, BackendEvent::Kind kind, Window xid, Point root, bool placed) {
  BackendEvent e;
  e.kind = kind;
  e.window = WindowId(xid);
  e.screen = root;
  e.placed = placed;
  s.synthetic.push_back(e);
}

void EndManagerMove(X11State& s, bool placed) {
  X11ManagerMove& m = s.manager_move;
  if (!m.active) return;
  m.active = false;
  m.watch_handed = false;
  WatchRawReleases(s, false);
  if (s.closed) return;
  Point at;
  unsigned mask = 0;
  QueryPointer(s, at, mask);
  SendMoveResize(s, m.xid, at, kMoveResizeCancel, m.button);
  // The manager moved the window: where it put it is where the window is now.
  if (placed) {
    if (X11Window* w = s.Find(WindowId(m.xid))) w->asked.reset();
  }
  PushMoveEvent(s, BackendEvent::Kind::MoveEnd, m.xid, at, placed);
}

void WatchManagerMove(X11State& s) {
  X11ManagerMove& m = s.manager_move;
  if (!m.active) return;
  if (s.closed || s.windows.find(m.xid) == s.windows.end()) {
    m.active = false;
    WatchRawReleases(s, false);
    return;
  }
  const std::int64_t now = MonotonicMs();
  if (!m.taken && !m.compositor && now >= m.take_over_ms) {
    // The grab tells whether the manager has the pointer; if it has not, ours keeps it from
    // starting the move late.
    if (StartOwnMove(s, m.xid, m.button)) {
      const Window xid = m.xid;
      const unsigned button = m.button;
      m.active = false;
      WatchRawReleases(s, false);
      Point at;
      unsigned mask = 0;
      QueryPointer(s, at, mask);
      SendMoveResize(s, xid, at, kMoveResizeCancel, button);
      if (s.move.active) PushMoveEvent(s, BackendEvent::Kind::MoveFollow, xid, at);
      return;
    }
    m.taken = true;
    // A manager that took the move after the pointer was put back reckons it from the handed
    // point and places the window only at the pointer's next motion: this is one, there and
    // back, so that a window held still is in its place too.
    if (m.jump_undone) {
      Point at;
      unsigned mask = 0;
      if (QueryPointer(s, at, mask)) {
        XWarpPointer(s.display, None, s.root, 0, 0, 0, 0, at.x + 1, at.y);
        XWarpPointer(s.display, None, s.root, 0, 0, 0, 0, at.x, at.y);
        XFlush(s.display);
      }
    }
  }
  if (RawReleasesTell(s) || now < m.next_look_ms) return;
  m.next_look_ms = now + kLookEveryMs;
  Point at;
  unsigned mask = 0;
  if (!QueryPointer(s, at, mask)) return;
  if ((mask & (Button1Mask << (m.button - 1))) != 0) return;
  EndManagerMove(s, m.taken || m.compositor);
}

bool UndoHandedJump(X11State& s, const XEvent& ev) {
  X11ManagerMove& m = s.manager_move;
  if (!m.watch_handed || s.closed) return false;
  Point at;
  if (ev.type == MotionNotify && ev.xmotion.window == m.xid) {
    at = {ev.xmotion.x_root, ev.xmotion.y_root};
  } else if ((ev.type == EnterNotify || ev.type == LeaveNotify) && ev.xcrossing.window == m.xid) {
    at = {ev.xcrossing.x_root, ev.xcrossing.y_root};
  } else {
    return false;
  }
  // A hand that shakes on the spot comes back to it too: only a jump of more than that is
  // the manager's.
  const bool jumped = std::max(std::abs(m.seen.x - m.handed.x), std::abs(m.seen.y - m.handed.y)) > kShakePx;
  if (at != m.handed || !jumped) {
    m.seen = at;
    return false;
  }
  // The manager puts the pointer back once per request.
  m.watch_handed = false;
  m.jump_undone = true;
  XWarpPointer(s.display, None, s.root, 0, 0, 0, 0, m.seen.x, m.seen.y);
  XFlush(s.display);
  return ev.type == MotionNotify;
}

int WatchTimeoutMs(const X11State& s) {
  const X11ManagerMove& m = s.manager_move;
  if (!m.active) return -1;
  if (!m.taken && !m.compositor) {
    return int(std::max<std::int64_t>(0, m.take_over_ms - MonotonicMs()));
  }
  return RawReleasesTell(s) ? -1 : kLookEveryMs;
}

}  // namespace toolkit
