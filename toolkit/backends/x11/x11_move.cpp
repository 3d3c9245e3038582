// Carrying a move of a window with the pointer; the toolkit holds the move itself
// (window_move.h). A window manager that offers _NET_WM_MOVERESIZE does it best (it knows its
// snapping, edges and other screens), so it is asked first, and a Wayland compositor carries
// every move but those it would not end; without one the backend grabs the pointer and
// reports its motion, and the toolkit places the window by the travel. Both run while the
// program's loop goes on: timers tick and paints happen during a drag.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "toolkit/backends/x11/x11_backend.h"
#include "toolkit/backends/x11/x11_state.h"

#include <X11/Xatom.h>

namespace toolkit {
namespace {

constexpr long kMoveResizeMove = 8;  // _NET_WM_MOVERESIZE direction: move
// How long a manager may take to pick up the move before the backend carries it itself: a
// manager grabs the pointer within milliseconds when it can; one that has not after this is
// slow (a loaded machine) or does not move windows at all.
constexpr std::int64_t kTakeOverMs = 250;
// How long a position we asked for is believed while the server shows another: a manager
// applies a move within this, and one that placed the window elsewhere has had its say.
constexpr std::int64_t kAskedTrustMs = 1000;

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

// A Wayland compositor is also the window manager of its XWayland, and carries a move itself
// without an X grab. The XWAYLAND extension names such a server; older ones (Xwayland 22)
// carry no such mark, and the session's WAYLAND_DISPLAY tells instead.
bool OnXWayland(X11State& s) {
  if (!s.xwayland_extension) {
    int opcode = 0, event = 0, error = 0;
    s.xwayland_extension = XQueryExtension(s.display, "XWAYLAND", &opcode, &event, &error) != 0;
  }
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return *s.xwayland_extension || (wayland != nullptr && *wayland != '\0');
}

// On XWayland with the compositor's window manager on it: there the compositor carries every
// move, whether its manager advertises _NET_WM_MOVERESIZE (mutter, kwin_wayland, sway) or not
// (weston). A nested plain server started from a Wayland session inherits WAYLAND_DISPLAY
// too, so someone must be on the root to hear the request: a manager redirects the root's
// children, and without one the move of our own works.
bool CompositorMoves(X11State& s) {
  if (!OnXWayland(s)) return false;
  XWindowAttributes root{};
  return XGetWindowAttributes(s.display, s.root, &root) &&
         (root.all_event_masks & SubstructureRedirectMask) != 0;
}

// mutter (GNOME on Wayland) goes on moving the window after the release of any button but
// the left, until the next left click; XWayland is not told of the release while it moves the
// window, so nothing here could end it. kwin_wayland, sway and weston end a move of every
// button at its release.
bool MovesPastTheRelease(X11State& s) {
  const std::string name = ManagerName(s);
  return name == "Mutter" || name == "GNOME Shell";
}

// Whether the compositor's manager puts its X windows where a client asks, as a manager of a
// plain X server does: mutter and kwin_wayland do; sway puts a floating window back in the
// middle of the screen at every such request, and weston ignores it.
bool PlacesAsAsked(X11State& s) {
  const std::string name = ManagerName(s);
  return name == "Mutter" || name == "GNOME Shell" || name == "KWin";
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

bool QueryPointer(X11State& s, Point& at, unsigned& mask) {
  Window root = 0, child = 0;
  int wx = 0, wy = 0;
  return XQueryPointer(s.display, s.root, &root, &child, &at.x, &at.y, &wx, &wy, &mask) != 0;
}

bool Held(unsigned mask, unsigned button) { return (mask & (Button1Mask << (button - 1))) != 0; }

}  // namespace

void X11Backend::MoveWindow(WindowId id, Point to) {
  X11State& s = *s_;
  X11Window* w = s.Find(id);
  if (w == nullptr || s.closed) return;
  // Such a compositor would not put the window there (sway would put it back in the middle of
  // the screen): it stays where it is. Our own move does not run under one.
  if (!s.move.active && CompositorMoves(s) && !PlacesAsAsked(s)) return;
  w->asked = to;
  w->asked_ms = MonotonicMs();
  // With StaticGravity in the size hints (x11_properties.cpp) a manager places the window
  // itself there, not the frame it put around it.
  XMoveWindow(s.display, w->xid, to.x, to.y);
  FlushRequests(s);
}

std::optional<Point> AskedPosition(X11State& s, X11Window& w) {
  if (!w.asked) return std::nullopt;
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(s.display, w.xid, s.root, 0, 0, &x, &y, &child);
  if (Point{x, y} == *w.asked || MonotonicMs() - w.asked_ms > kAskedTrustMs) w.asked.reset();
  return w.asked ? w.asked : std::optional<Point>(Point{x, y});
}

std::optional<Point> X11Backend::ReleasedAt(WindowId id, int button) {
  X11State& s = *s_;
  const unsigned x_button = XButtonOf(button);
  // No move can be made of these: BeginMove turns them down.
  if (s.Find(id) == nullptr || s.closed || x_button == 0) return std::nullopt;
  if (const std::optional<Point> queued = QueuedRelease(s, x_button)) return queued;
  // Up, but its release not here yet: where the pointer is now is as near as can be known.
  Point at;
  unsigned mask = 0;
  if (!QueryPointer(s, at, mask) || !Held(mask, x_button)) return at;
  return std::nullopt;
}

MoveCarried X11Backend::BeginMove(WindowId id, const MoveStart& start, const std::function<void()>& /*pump*/) {
  X11State& s = *s_;
  const X11Window* w = s.Find(id);
  const unsigned x_button = XButtonOf(start.button);
  Point now;
  unsigned mask = 0;
  if (w == nullptr || s.closed || x_button == 0 || !QueryPointer(s, now, mask)) return MoveCarried::kEnded;
  EndMove(s);
  if (s.manager_move.active) EndManagerMove(s, true);
  const Window xid = w->xid;

  // Under a Wayland compositor the compositor carries the move, and ends it at the release,
  // but mutter does not end one of another button than the left (MovesPastTheRelease). It
  // places its X windows as asked, and while the button is held it keeps sending the pointer
  // to XWayland: there the backend carries a move of those buttons itself and sees the release.
  // The window goes there only at the release: XWayland measures the pointer against where the
  // X server has the window, which is our latest place for it at once, while mutter measures
  // against where it shows the window, which it moves there a frame or more later. A window
  // that followed the pointer would make every reading meanwhile too far by the last step, and
  // follow that (one to four steps too far on a busy machine), with no fresher reading to come
  // when the pointer stops; a window that stays makes every reading true.
  const bool compositor = CompositorMoves(s);
  const bool own_on_xwayland = compositor && x_button != Button1 && MovesPastTheRelease(s);
  const bool manager = !compositor && ManagerMoves(s);
  if (!own_on_xwayland && (compositor || manager)) {
    // Caught up first: the manager's move starts from where the window is when it hears of
    // it, and from where the pointer is now; a compositor that would not place the window
    // there is not asked to.
    if (now != start.press && (!compositor || PlacesAsAsked(s))) {
      MoveWindow(id, {start.window.x + now.x - start.press.x, start.window.y + now.y - start.press.y});
    }
    // From here the manager places the window: the server says where it is.
    if (X11Window* moved = s.Find(id)) moved->asked.reset();
    // The manager needs the pointer; the press's grab is ours until we let it go.
    XUngrabPointer(s.display, CurrentTime);
    SendMoveResize(s, xid, now, kMoveResizeMove, x_button);
    X11ManagerMove& m = s.manager_move;
    m = {};
    m.active = true;
    m.xid = xid;
    m.button = x_button;
    m.compositor = compositor;
    m.take_over_ms = MonotonicMs() + kTakeOverMs;
    m.watch_handed = true;
    m.handed = m.seen = now;
    WatchRawReleases(s, true);
    // The release goes to the manager, never to us: without this the toolkit would hold the
    // hover it had when the move began.
    const Point at = FromScreen(id, now);
    BackendEvent leave;
    leave.kind = BackendEvent::Kind::PointerLeave;
    leave.window = id;
    leave.x = at.x;
    leave.y = at.y;
    s.synthetic.push_back(leave);
    return MoveCarried::kByEvents;
  }

  if (!StartOwnMove(s, xid, x_button, !own_on_xwayland)) return MoveCarried::kEnded;
  // The press may have waited while the pointer travelled: the window catches up at once.
  if (now != start.press && s.move.follows) PushMoveEvent(s, BackendEvent::Kind::MoveFollow, xid, now);
  return MoveCarried::kByEvents;
}

bool StartOwnMove(X11State& s, Window xid, unsigned button, bool follows) {
  if (XGrabPointer(s.display, xid, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync,
                   None, None, CurrentTime) != GrabSuccess) {
    return false;
  }
  s.move = {true, xid, button, follows};
  // Let go between the last look and the grab: its release went by, and nothing would end
  // the move.
  Point at;
  unsigned mask = 0;
  if (QueryPointer(s, at, mask) && !Held(mask, button)) {
    EndMove(s);
    PushMoveEvent(s, BackendEvent::Kind::MoveEnd, xid, at);
  }
  return true;
}

bool FilterMoveEvent(X11State& s, XEvent& ev) {
  if (UndoHandedJump(s, ev)) return true;
  X11ManagerMove& m = s.manager_move;
  if (m.active) {
    // The manager's grab takes the pointer from our window: it has taken the move.
    if (ev.type == LeaveNotify && ev.xcrossing.window == m.xid && ev.xcrossing.mode == NotifyGrab) m.taken = true;
    if (ev.type == GenericEvent && ev.xcookie.extension == s.xi_opcode) {
      if (RawReleaseOf(s, ev, m.button)) EndManagerMove(s, m.taken || m.compositor);
      return true;
    }
  }
  if (!s.move.active) return false;
  if (ev.type == MotionNotify && !s.move.follows) return true;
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
    PushMoveEvent(s, BackendEvent::Kind::MoveFollow, s.move.xid, {latest.x_root, latest.y_root});
    return true;
  }
  if (ev.type == ButtonRelease && ev.xbutton.button == s.move.button) {
    const Window xid = s.move.xid;
    EndMove(s);
    // The toolkit gave the press up to the move: the release is the move's end, not a click.
    PushMoveEvent(s, BackendEvent::Kind::MoveEnd, xid, {ev.xbutton.x_root, ev.xbutton.y_root});
    return true;
  }
  return false;
}

void EndMove(X11State& s) {
  if (!s.move.active) return;
  s.manager_move.watch_handed = false;
  s.move.active = false;
  if (s.closed) return;
  XUngrabPointer(s.display, CurrentTime);
  XFlush(s.display);
}

}  // namespace toolkit
