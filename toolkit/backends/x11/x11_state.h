#pragma once
// What the X11 backend's files share: the connection, our windows and the move in progress.
// Only the files of this folder include it; Xlib's macros (None, True, Bool, Expose, ...)
// stay out of the rest of the program.
#include <bitset>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/backend.h"
#include "toolkit/backends/display_scale.h"
#include "toolkit/backends/x11/x11_pointer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

// Xlib names its event type Expose, which would turn BackendEvent::Kind::Expose into a
// number. The X value lives on under another name.
inline constexpr int kXExposeEvent = Expose;
#undef Expose

namespace toolkit {

// The window's pixels on our side of the connection: a shared-memory image when the server
// can map it, an ordinary one sent through the socket otherwise. Sized to the window on the
// screen.
struct X11Image {
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool shared = false;
  // Composed here when the image's layout is not ours or the screen is scaled; each presented
  // area is converted or blown up into the image.
  Bitmap staging;
};

struct X11Window {
  Window xid = 0;
  PixelSize size;         // its own pixels, as the toolkit composes them
  PixelSize screen_size;  // what it takes up on the screen: size times the scale
  GC gc = nullptr;
  Region shape;       // the pixels that belong to the window, for WindowAt
  bool shaped = false;
  X11Image pixels;
  // Where we last asked the window to be, and when: a manager applies a move a little later,
  // and until the server says the window is there, this is where it goes (x11_move.cpp).
  std::optional<Point> asked;
  std::int64_t asked_ms = 0;
};

// A move of our own (no window manager to do it, or one that did not take it): the pointer is
// grabbed, and its motion goes to the toolkit (MoveFollow) until `button` is released.
struct X11Move {
  bool active = false;
  Window xid = 0;
  unsigned button = 0;  // X button number
  bool follows = true;  // whether the window goes with the pointer while the button is held
};

// A move the window manager was asked to make, watched until the button that began it is
// released: some managers go on moving the window after a release of any button but the left
// one, and some take the move late or never.
struct X11ManagerMove {
  bool active = false;
  Window xid = 0;
  unsigned button = 0;  // X button number
  bool taken = false;       // the manager grabbed the pointer: it moves the window
  bool compositor = false;  // a Wayland compositor's: its grab is none the X server knows of
  std::int64_t take_over_ms = 0;  // when a manager that has not taken it yet loses it to us
  std::int64_t next_look_ms = 0;  // the next look at the button, where no event says it is up
  // kwin_x11 puts the pointer back on the point the request named when it takes the request
  // up, and a loaded manager does so late: the travel between is lost to the drag. So until
  // the move ends the pointer's last place is kept, and a jump back onto `handed` is undone.
  bool watch_handed = false;
  Point handed;
  Point seen;
  bool jump_undone = false;  // and the manager's move may have begun from the handed point
};

struct X11Atoms {
  Atom wm_protocols, wm_delete_window, motif_wm_hints, net_wm_name, utf8_string, net_wm_icon,
      net_supported, net_supporting_wm_check, net_wm_moveresize;
};

struct X11State {
  Display* display = nullptr;
  int screen = 0;
  Window root = 0;
  Visual* visual = nullptr;
  int depth = 0;
  Colormap colormap = 0;
  bool own_colormap = false;
  bool has_shm = false;  // cleared for good when the server cannot attach our segment
  bool has_shape = false;
  bool has_input_shape = false;  // Shape 1.1
  bool has_randr = false;
  bool randr_monitors = false;  // RandR 1.5: the server names its monitors
  int randr_event_base = 0;
  X11Atoms atoms{};
  int scale = 1;  // screen pixels a side for each of ours (x11_density.cpp)
  // What the screen's density asks for, and whether the user's ORVANE_SCALE named the scale;
  // when not, each new window takes the largest scale up to the density's that fits.
  int density_scale = 1;
  bool scale_overridden = false;

  std::map<Window, X11Window> windows;
  std::deque<BackendEvent> synthetic;  // events we make up, delivered before the server's
  X11Move move;
  X11ManagerMove manager_move;
  int xi_opcode = -1;  // XInput 2.1 or later: button releases seen during another's grab
  std::optional<bool> xwayland_extension;  // asked once: a server does not change its extensions
  X11PointerPresence pointer;  // whether WindowAt may trust the server's pointer position
  bool closed = false;  // the connection is gone: no further Xlib call may be made
  unsigned long flushed_before = 0;  // requests numbered below this have been handed over
  // The last reply or event Xlib had taken in when we last read the connection through it.
  // A round trip since (a pointer query, a sync) may have left events in Xlib's buffers, out
  // of the socket, where a poll no longer sees them.
  unsigned long read_mark = 0;
  // Keys held down, by keycode: a press of a key already down is the server's auto-repeat,
  // and a held key is one press. With XKB's detectable auto-repeat the server sends the
  // repeats as presses alone; without it, as release-press pairs of one time stamp.
  std::bitset<256> keys_down;
  bool detectable_repeat = false;

  X11Window* Find(WindowId w) {
    const auto it = windows.find(Window(w));
    return it == windows.end() ? nullptr : &it->second;
  }
  // The connection is gone: the loss is reported (one line on standard error, then
  // DisplayLost), and the backend goes quiet.
  void MarkClosed();
};

// Sends the requests made since the last flush; nothing (no system call) when there are none,
// where XFlush itself would still read the socket.
inline void FlushRequests(X11State& s) {
  const unsigned long next = XNextRequest(s.display);
  if (next == s.flushed_before) return;
  XFlush(s.display);
  s.flushed_before = next;
}

// x11_errors.cpp: protocol errors are ignored (a window that vanished is not fatal); a lost
// connection that Xlib finds first ends the process at once with status 1, after the line
// ReportDisplayLost writes. The trap records the first error between TrapErrors and
// UntrapErrors, which syncs with the server first.
void InstallErrorHandlers(Display* d);
// One line on standard error naming the display that was lost; safe in Xlib's handlers.
void ReportDisplayLost(Display* d);
void TrapErrors();
int UntrapErrors(Display* d);

// x11_desktop.cpp: whether the server has RandR (and names monitors); the screen, its
// monitors and the work area; whether a window manager runs (one that has gone can leave its
// properties on the root window, so its check window must still name itself), and the name
// it gives itself there (empty without one).
void FindRandr(X11State& s);
DesktopLayout ReadDesktop(X11State& s);
bool ManagerRunning(X11State& s);
std::string ManagerName(X11State& s);

// x11_layout_change.cpp: hears of changes to the screen's layout (RandR, the root's size) and,
// where no window manager places windows, brings a window that no monitor shows any more
// back to where it would open. True when `ev` was such a change (it makes no event).
void WatchLayout(X11State& s);
bool OnLayoutChange(X11State& s, XEvent& ev);

// x11_density.cpp: the scale for the screen's density and the user's override.
ScaleChoice ChooseX11Scale(X11State& s);

// x11_events.cpp: one X event to at most one backend event; false when it makes none.
bool TranslateEvent(X11State& s, XEvent& ev, BackendEvent& out);

// x11_move.cpp: during a move of our own, turns the pointer's motion into MoveFollow and its
// release into MoveEnd (both swallowed: true); during the manager's, notes its grab and the
// button's release. AskedPosition: where a window was asked to be, while the server may not
// have it there yet.
bool FilterMoveEvent(X11State& s, XEvent& ev);
void EndMove(X11State& s);
bool StartOwnMove(X11State& s, Window xid, unsigned button, bool follows = true);
std::optional<Point> AskedPosition(X11State& s, X11Window& w);

// x11_move_watch.cpp: while the manager is asked to move a window for us, takes the move
// over when it has not taken it in time, learns when the button is up (from XInput's raw
// releases, which reach us during another client's grab; by looking, where there are none),
// then asks the manager to end the move and reports MoveEnd. WatchTimeout caps a wait
// meanwhile; -1 when nothing is due.
void FindXInput(X11State& s);
void WatchRawReleases(X11State& s, bool on);
bool RawReleaseOf(X11State& s, XEvent& ev, unsigned button);
void WatchManagerMove(X11State& s);
void EndManagerMove(X11State& s, bool placed);
int WatchTimeoutMs(const X11State& s);
// Watches for the manager's jump of the pointer back onto the point handed to it and puts the
// pointer back where it was; true when `ev` was that jump's motion, which nothing else is to
// follow.
bool UndoHandedJump(X11State& s, const XEvent& ev);
void SendMoveResize(X11State& s, Window xid, Point root, long direction, unsigned button);
void PushMoveEvent(X11State& s, BackendEvent::Kind kind, Window xid, Point root, bool placed = false);
std::int64_t MonotonicMs();

// x11_present.cpp
void ReleasePixels(X11State& s, X11Window& w);

// x11_shape.cpp: the region as rectangles, one per run of rows that share a span, blown up
// by `scale`.
std::vector<XRectangle> ShapeRectangles(const Region& region, int scale = 1);

// x11_properties.cpp: what a new window tells the window manager (no decorations, fixed
// size, its class, that it takes WM_DELETE_WINDOW), and the size hints again with the
// position the program asked for when it is shown.
void SetWindowProperties(X11State& s, const X11Window& w);
void SetSizeHints(X11State& s, const X11Window& w, const Point* position);
// A 32-bit property as a list (longs, as Xlib hands them); empty when absent.
std::vector<unsigned long> ReadProperty32(Display* d, Window w, Atom property, Atom type);

}  // namespace toolkit
