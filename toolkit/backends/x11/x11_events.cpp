// X events to backend events: a table maps each X event type to its handler; types without
// one (configure, map, reparent, extension events) make no event.
#include <array>

#include "toolkit/backends/scaled_pixels.h"
#include "toolkit/backends/x11/x11_state.h"

#include <X11/keysym.h>

namespace toolkit {
namespace {

using Kind = BackendEvent::Kind;
using Handler = bool (*)(X11State&, XEvent&, BackendEvent&);

int ToolkitButton(unsigned x_button) {
  switch (x_button) {
    case Button1: return kLeftButton;
    case Button2: return kMiddleButton;
    case Button3: return kRightButton;
    default: return 0;  // the wheel (4 to 7) and extra buttons mean nothing to the program
  }
}

int ButtonsHeld(unsigned state) {
  return ((state & Button1Mask) ? kLeftButton : 0) | ((state & Button3Mask) ? kRightButton : 0) |
         ((state & Button2Mask) ? kMiddleButton : 0);
}

unsigned Modifiers(unsigned state) {
  return ((state & ShiftMask) ? kShift : 0u) | ((state & ControlMask) ? kCtrl : 0u) |
         ((state & Mod1Mask) ? kAlt : 0u);
}

// The key's unshifted symbol, so Alt+X and Alt+Shift+X are both 'x'.
std::uint32_t KeyOf(KeySym sym) {
  switch (sym) {
    case XK_Tab:
    case XK_ISO_Left_Tab: return kKeyTab;
    case XK_Return:
    case XK_KP_Enter: return kKeyReturn;
    case XK_Escape: return kKeyEscape;
    default: break;
  }
  if (sym >= XK_A && sym <= XK_Z) return std::uint32_t(sym - XK_A + 'a');
  // Latin-1 symbols are their own code points; the others carry theirs under 0x01000000.
  if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return std::uint32_t(sym);
  if ((sym & 0xFF000000) == 0x01000000) return std::uint32_t(sym & 0xFFFFFF);
  return 0;  // modifiers, function keys, arrows: nothing the program listens to
}

// `x` and `y` in the screen's pixels, relative to the window: the event carries ours.
BackendEvent Make(const X11State& s, Kind kind, Window w, int x = 0, int y = 0) {
  BackendEvent e;
  e.kind = kind;
  e.window = WindowId(w);
  e.x = FloorDiv(x, s.scale);
  e.y = FloorDiv(y, s.scale);
  return e;
}

// One repaint for all the exposures already queued for the window.
bool OnExpose(X11State& s, XEvent& ev, BackendEvent& out) {
  const X11Window* w = s.Find(ev.xexpose.window);
  if (w == nullptr) return false;
  PixelRect area{ev.xexpose.x, ev.xexpose.y, ev.xexpose.width, ev.xexpose.height};
  XEvent more;
  while (XCheckTypedWindowEvent(s.display, w->xid, kXExposeEvent, &more)) {
    area = area.Union({more.xexpose.x, more.xexpose.y, more.xexpose.width, more.xexpose.height});
  }
  out = Make(s, Kind::Expose, w->xid);
  out.area = CoveringArea(area, s.scale).Intersect({0, 0, w->size.width, w->size.height});
  return !out.area.Empty();
}

bool OnMotion(X11State& s, XEvent& ev, BackendEvent& out) {
  const XMotionEvent& m = ev.xmotion;
  if (s.Find(m.window) == nullptr) return false;
  out = Make(s, Kind::PointerMove, m.window, m.x, m.y);
  out.screen = {m.x_root, m.y_root};
  out.buttons = ButtonsHeld(m.state);
  out.modifiers = Modifiers(m.state);
  return true;
}

bool OnButton(X11State& s, XEvent& ev, BackendEvent& out) {
  const XButtonEvent& b = ev.xbutton;
  const int button = ToolkitButton(b.button);
  if (button == 0 || s.Find(b.window) == nullptr) return false;
  out = Make(s, b.type == ButtonPress ? Kind::ButtonDown : Kind::ButtonUp, b.window, b.x, b.y);
  out.screen = {b.x_root, b.y_root};
  out.button = button;
  out.modifiers = Modifiers(b.state);
  return true;
}

bool OnLeave(X11State& s, XEvent& ev, BackendEvent& out) {
  const XCrossingEvent& c = ev.xcrossing;
  if (s.Find(c.window) == nullptr) return false;
  out = Make(s, Kind::PointerLeave, c.window, c.x, c.y);
  return true;
}

// Whether the event queue's next event is the press that, with this release, makes one
// auto-repeat of a server without detectable auto-repeat: same key, same time.
bool RepeatFollows(X11State& s, const XKeyEvent& release) {
  if (XEventsQueued(s.display, QueuedAfterReading) == 0) return false;
  XEvent next;
  XPeekEvent(s.display, &next);
  return next.type == KeyPress && next.xkey.keycode == release.keycode && next.xkey.time == release.time;
}

bool OnKey(X11State& s, XEvent& ev, BackendEvent& out) {
  XKeyEvent& k = ev.xkey;
  if (s.Find(k.window) == nullptr) return false;
  const std::size_t code = k.keycode < s.keys_down.size() ? k.keycode : 0;
  if (ev.type == KeyRelease) {
    // An auto-repeat's release leaves the key down, so that its press is taken as a repeat.
    if (s.detectable_repeat || !RepeatFollows(s, k)) s.keys_down.reset(code);
    return false;
  }
  // A key held down: one press, however long it is held.
  if (code != 0 && s.keys_down.test(code)) return false;
  s.keys_down.set(code);
  const std::uint32_t key = KeyOf(XLookupKeysym(&k, 0));
  if (key == 0) return false;
  out = Make(s, Kind::KeyDown, k.window, k.x, k.y);
  out.key = key;
  out.modifiers = Modifiers(k.state);
  return true;
}

// With the keyboard elsewhere, the releases of keys held now go to another window: none of
// them is held for us any more.
bool OnFocusOut(X11State& s, XEvent&, BackendEvent&) {
  s.keys_down.reset();
  return false;
}

bool OnClientMessage(X11State& s, XEvent& ev, BackendEvent& out) {
  const XClientMessageEvent& m = ev.xclient;
  if (s.Find(m.window) == nullptr || m.message_type != s.atoms.wm_protocols || m.format != 32 ||
      Atom(m.data.l[0]) != s.atoms.wm_delete_window) {
    return false;
  }
  out = Make(s, Kind::Closed, m.window);
  return true;
}

constexpr std::array<Handler, LASTEvent> MakeHandlers() {
  std::array<Handler, LASTEvent> h{};
  h[kXExposeEvent] = OnExpose;
  h[MotionNotify] = OnMotion;
  h[ButtonPress] = OnButton;
  h[ButtonRelease] = OnButton;
  h[LeaveNotify] = OnLeave;
  h[KeyPress] = OnKey;
  h[KeyRelease] = OnKey;
  h[FocusOut] = OnFocusOut;
  h[ClientMessage] = OnClientMessage;
  return h;
}
constexpr std::array<Handler, LASTEvent> kHandlers = MakeHandlers();

// Where the pointer is, as the events on our windows tell it; noted before a move of our own
// swallows the motion.
void NotePointer(X11State& s, const XEvent& ev) {
  switch (ev.type) {
    case EnterNotify:
      if (s.Find(ev.xcrossing.window) != nullptr) s.pointer.Entered();
      break;
    case LeaveNotify:
      if (s.Find(ev.xcrossing.window) != nullptr) {
        s.pointer.Left(ev.xcrossing.mode, ev.xcrossing.detail);
      }
      break;
    case MotionNotify:
      if (s.Find(ev.xmotion.window) != nullptr) s.pointer.Entered();
      break;
    default: break;
  }
}

}  // namespace

bool TranslateEvent(X11State& s, XEvent& ev, BackendEvent& out) {
  NotePointer(s, ev);
  if (OnLayoutChange(s, ev)) return false;
  if (FilterMoveEvent(s, ev)) return false;
  if (ev.type < 0 || ev.type >= LASTEvent) return false;
  const Handler handler = kHandlers[std::size_t(ev.type)];
  return handler != nullptr && handler(s, ev, out);
}

}  // namespace toolkit
