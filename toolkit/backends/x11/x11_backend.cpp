// The connection and its windows' lifetime, and the event loop's side of the backend:
// taking events off the connection, waiting for the next, and noticing when it is gone.
#include "toolkit/backends/x11/x11_backend.h"

#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "toolkit/backends/scaled_pixels.h"
#include "toolkit/backends/x11/atspi_bridge.h"
#include "toolkit/backends/x11/x11_state.h"

#include <X11/XKBlib.h>
#include <X11/extensions/shape.h>

namespace toolkit {
namespace {

// Our pixels are 0x00RRGGBB; any TrueColor visual can show them (x11_present.cpp packs them),
// the screen's own one preferably, since the window then shares the screen's colormap.
bool ChooseVisual(X11State& s) {
  Visual* v = DefaultVisual(s.display, s.screen);
  if (v->c_class == TrueColor) {
    s.visual = v;
    s.depth = DefaultDepth(s.display, s.screen);
    s.colormap = DefaultColormap(s.display, s.screen);
    return true;
  }
  XVisualInfo info;
  if (!XMatchVisualInfo(s.display, s.screen, 24, TrueColor, &info)) return false;
  s.visual = info.visual;
  s.depth = info.depth;
  s.colormap = XCreateColormap(s.display, s.root, s.visual, AllocNone);
  s.own_colormap = true;
  return true;
}

void InternAtoms(X11State& s) {
  char* names[] = {
      const_cast<char*>("WM_PROTOCOLS"),      const_cast<char*>("WM_DELETE_WINDOW"),
      const_cast<char*>("_MOTIF_WM_HINTS"),   const_cast<char*>("_NET_WM_NAME"),
      const_cast<char*>("UTF8_STRING"),       const_cast<char*>("_NET_WM_ICON"),
      const_cast<char*>("_NET_SUPPORTED"),    const_cast<char*>("_NET_SUPPORTING_WM_CHECK"),
      const_cast<char*>("_NET_WM_MOVERESIZE"),
  };
  Atom atoms[sizeof names / sizeof names[0]];
  XInternAtoms(s.display, names, int(sizeof names / sizeof names[0]), False, atoms);
  s.atoms = {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4],
             atoms[5], atoms[6], atoms[7], atoms[8]};
}

}  // namespace

void X11State::MarkClosed() {
  if (closed) return;
  closed = true;
  move.active = false;
  manager_move.active = false;
  ReportDisplayLost(display);
  BackendEvent e;
  e.kind = BackendEvent::Kind::DisplayLost;
  synthetic.push_back(e);
}

std::unique_ptr<X11Backend> X11Backend::Open(const char* display_name, OpenError* why) {
  OpenError ignored = OpenError::kNone;
  if (why == nullptr) why = &ignored;
  *why = OpenError::kNone;
  auto s = std::make_unique<X11State>();
  s->display = XOpenDisplay(display_name);
  if (s->display == nullptr) {
    *why = OpenError::kNoDisplay;
    return nullptr;
  }
  InstallErrorHandlers(s->display);
  s->screen = DefaultScreen(s->display);
  s->root = RootWindow(s->display, s->screen);
  if (!ChooseVisual(*s)) {
    XCloseDisplay(s->display);
    *why = OpenError::kNoTrueColor;
    return nullptr;
  }
  InternAtoms(*s);
  // Auto-repeat as repeated presses without releases in between, so a held key can be told
  // from keys pressed again (where the server cannot, x11_events.cpp pairs them up instead).
  Bool detectable = False;
  s->detectable_repeat = XkbSetDetectableAutoRepeat(s->display, True, &detectable) && detectable;
  s->has_shm = XShmQueryExtension(s->display);
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  s->has_shape = XShapeQueryExtension(s->display, &event_base, &error_base) &&
                 XShapeQueryVersion(s->display, &major, &minor);
  s->has_input_shape = s->has_shape && (major > 1 || (major == 1 && minor >= 1));
  FindRandr(*s);
  FindXInput(*s);
  WatchLayout(*s);
  const ScaleChoice scale = ChooseX11Scale(*s);
  s->scale = s->density_scale = scale.scale;
  s->scale_overridden = scale.overridden;
  return std::unique_ptr<X11Backend>(new X11Backend(std::move(s)));
}

X11Backend::X11Backend(std::unique_ptr<X11State> state) : s_(std::move(state)) {}

X11Backend::~X11Backend() {
  atspi_.reset();
  X11State& s = *s_;
  EndMove(s);
  for (auto& [xid, w] : s.windows) {
    ReleasePixels(s, w);
    if (!s.closed) {
      XFreeGC(s.display, w.gc);
      XDestroyWindow(s.display, xid);
    }
  }
  // A dead connection is left as it is: closing it would only make Xlib find it dead.
  if (s.closed) return;
  if (s.own_colormap) XFreeColormap(s.display, s.colormap);
  XCloseDisplay(s.display);
}

WindowId X11Backend::CreateWindow(PixelSize size) {
  X11State& s = *s_;
  if (s.closed) return 0;
  // X refuses empty windows; an empty form still gets a window, of one pixel.
  const PixelSize real{std::max(size.width, 1), std::max(size.height, 1)};
  if (!s.scale_overridden) {
    const PixelRect area = PlacementArea(ReadDesktop(s));
    s.scale = FittingScale(s.density_scale, real, {area.w, area.h});
  }
  const PixelSize on_screen = ScaledUp(real, s.scale);
  XSetWindowAttributes a{};
  a.background_pixmap = None;  // no clearing before each Expose: the toolkit repaints it all
  a.border_pixel = 0;
  a.colormap = s.colormap;
  a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                 EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask | FocusChangeMask |
                 StructureNotifyMask;
  const Window xid = XCreateWindow(s.display, s.root, 0, 0, unsigned(on_screen.width),
                                   unsigned(on_screen.height), 0, s.depth, InputOutput, s.visual,
                                   CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &a);
  if (xid == 0) return 0;
  X11Window& w = s.windows[xid];
  w.xid = xid;
  w.size = real;
  w.screen_size = on_screen;
  w.gc = XCreateGC(s.display, xid, 0, nullptr);
  SetWindowProperties(s, w);
  return WindowId(xid);
}

PixelSize X11Backend::ScreenSize(WindowId id) {
  const X11Window* w = s_->Find(id);
  return w == nullptr ? PixelSize{} : w->screen_size;
}

Point X11Backend::FromScreen(WindowId id, Point screen) {
  const Point at = WindowPosition(id);
  return ScaledDown({screen.x - at.x, screen.y - at.y}, s_->scale);
}

void X11Backend::DestroyWindow(WindowId id) {
  X11State& s = *s_;
  X11Window* w = s.Find(id);
  if (w == nullptr) return;
  if (s.move.active && s.move.xid == w->xid) EndMove(s);
  ReleasePixels(s, *w);
  if (!s.closed) {
    XFreeGC(s.display, w->gc);
    XDestroyWindow(s.display, w->xid);
    XFlush(s.display);
  }
  s.windows.erase(w->xid);
}

void X11Backend::Show(WindowId id, Point pos) {
  X11State& s = *s_;
  X11Window* w = s.Find(id);
  if (w == nullptr || s.closed) return;
  SetSizeHints(s, *w, &pos);
  XMoveWindow(s.display, w->xid, pos.x, pos.y);
  XMapRaised(s.display, w->xid);
  // A manager may have placed the window on mapping; ask again (it may still decide).
  XMoveWindow(s.display, w->xid, pos.x, pos.y);
  XFlush(s.display);
}

Point X11Backend::WindowPosition(WindowId id) {
  X11State& s = *s_;
  X11Window* w = s.Find(id);
  if (w == nullptr || s.closed) return {};
  if (const std::optional<Point> asked = AskedPosition(s, *w)) return *asked;
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(s.display, w->xid, s.root, 0, 0, &x, &y, &child);
  return {x, y};
}

Point X11Backend::PointerPosition() {
  X11State& s = *s_;
  if (s.closed) return {};
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(s.display, s.root, &root, &child, &rx, &ry, &wx, &wy, &mask);
  return {rx, ry};
}

bool X11Backend::ConnectionLost() {
  pollfd p{ConnectionNumber(s_->display), POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return true;
  // Readable: either data, or the end of the stream, which only a look without taking tells.
  char c;
  const ssize_t n = recv(p.fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// Whether reading the connection may find events: the socket has data, or a round trip since
// our last read may have taken events off the socket into Xlib's buffers.
static bool EventsMayWait(X11State& s) {
  if (LastKnownRequestProcessed(s.display) != s.read_mark) return true;
  pollfd p{ConnectionNumber(s.display), POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

bool X11Backend::NextEvent(BackendEvent& out) {
  X11State& s = *s_;
  if (!s.closed) WatchManagerMove(s);
  for (;;) {
    if (!s.synthetic.empty()) {
      out = s.synthetic.front();
      s.synthetic.pop_front();
      return true;
    }
    if (s.closed) return false;
    if (XQLength(s.display) == 0) {
      // What we asked for goes out first. Then one look at the socket: an idle loop asks for
      // events several times a wake-up, and a read of an empty socket, as XPending makes,
      // costs two system calls more each time.
      FlushRequests(s);
      if (!EventsMayWait(s)) return false;
      if (ConnectionLost()) {
        s.MarkClosed();
        continue;
      }
      const int queued = XEventsQueued(s.display, QueuedAfterReading);
      s.read_mark = LastKnownRequestProcessed(s.display);
      if (queued == 0) return false;
    }
    XEvent ev;
    XNextEvent(s.display, &ev);
    if (TranslateEvent(s, ev, out)) return true;
  }
}

void X11Backend::WaitFor(std::int64_t ms) {
  X11State& s = *s_;
  if (s.closed || !s.synthetic.empty() || XQLength(s.display) > 0) return;
  // Screen readers' buses are looked for at the first wait, once the first frame is on the
  // screen; what that asked of the server may have brought events in, so look again first.
  if (accessible_tree_ != nullptr) {
    StartAccessibility();
    return;
  }
  // The server has what we asked for before we sleep; what it sent meanwhile wakes the poll.
  FlushRequests(s);
  if (LastKnownRequestProcessed(s.display) != s.read_mark) return;  // look again first
  pollfd p[1 + AtspiBridge::kMostDescriptors] = {{ConnectionNumber(s.display), POLLIN, 0}};
  int timeout = ms < 0 ? -1 : int(std::min<std::int64_t>(ms, INT_MAX));
  // A move the manager makes for us is looked at every few milliseconds until it ends.
  if (const int watch = WatchTimeoutMs(s); watch >= 0 && (timeout < 0 || timeout > watch)) timeout = watch;
  // The screen reader's bus shares the one wait: nothing of it is looked at unless it woke us.
  const int more = AccessibilityWait(p + 1, timeout);
  if (poll(p, nfds_t(1 + more), timeout) > 0 && (p[0].revents & (POLLERR | POLLHUP | POLLNVAL))) s.MarkClosed();
  AccessibilityRun(p + 1, more);
}

std::int64_t X11Backend::NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace toolkit
