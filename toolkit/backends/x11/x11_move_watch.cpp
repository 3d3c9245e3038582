// The end of a move the window manager makes for us. _NET_WM_MOVERESIZE hands the manager the
// button that began the move, and every manager ends a move begun with the left button at its
// release; with another button some (mutter, for one) go on moving the window with the
// pointer until the next left click, and meanwhile no key reaches the program. So the button
// is watched, and once it is up the manager is told to end the move with
// _NET_WM_MOVERESIZE_CANCEL, which a manager whose move has ended already ignores. The
// manager holds the pointer, so no release reaches us: the pointer's state is asked for.
#include <time.h>

#include "toolkit/backends/x11/x11_state.h"

namespace toolkit {
namespace {

constexpr int kLookEveryMs = 10;
constexpr long kMoveResizeCancel = 11;  // _NET_WM_MOVERESIZE direction: end the move
constexpr long kSourceApplication = 1;  // the request comes from a normal application

std::int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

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

void WatchManagerMove(X11State& s) {
  X11ManagerMove& m = s.manager_move;
  if (!m.active) return;
  if (s.closed || s.windows.find(m.xid) == s.windows.end()) {
    m.active = false;
    return;
  }
  const std::int64_t now = NowMs();
  if (now < m.next_look_ms) return;
  m.next_look_ms = now + kLookEveryMs;
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  if (!XQueryPointer(s.display, s.root, &root, &child, &rx, &ry, &wx, &wy, &mask)) return;
  if ((mask & (Button1Mask << (m.button - 1))) != 0) return;
  m.active = false;
  SendMoveResize(s, m.xid, {rx, ry}, kMoveResizeCancel, m.button);
}

int WatchTimeoutMs(const X11State& s) { return s.manager_move.active ? kLookEveryMs : -1; }

}  // namespace toolkit
