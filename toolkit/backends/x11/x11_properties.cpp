// What our windows tell the window manager and the desktop's tools: decorations, size,
// class, protocols, caption and icon.
#include <string>

#include "toolkit/backends/x11/x11_backend.h"
#include "toolkit/backends/scaled_pixels.h"
#include "toolkit/backends/x11/x11_state.h"

#include <unistd.h>

#include <X11/Xatom.h>

namespace toolkit {
namespace {

// The Motif hints are the one way every manager understands to leave the frame off; the
// window draws its own title band and border.
struct MotifWmHints {
  unsigned long flags, functions, decorations;
  long input_mode;
  unsigned long status;
};
constexpr unsigned long kMotifHintsDecorations = 1UL << 1;

// _NET_WM_ICON: width, height, then ARGB pixels row by row; the mask becomes the alpha.
void AppendIcon(std::vector<unsigned long>& out, const Bitmap& icon,
                const std::vector<std::uint8_t>& mask) {
  if (icon.width <= 0 || icon.height <= 0) return;
  out.push_back(static_cast<unsigned long>(icon.width));
  out.push_back(static_cast<unsigned long>(icon.height));
  for (std::size_t i = 0; i < icon.pixels.size(); ++i) {
    const bool opaque = i >= mask.size() || mask[i] != 0;
    out.push_back((opaque ? 0xFF000000UL : 0UL) | (icon.pixels[i] & 0xFFFFFFUL));
  }
}

}  // namespace

void SetWindowProperties(X11State& s, const X11Window& w) {
  const MotifWmHints motif{kMotifHintsDecorations, 0, 0, 0, 0};
  XChangeProperty(s.display, w.xid, s.atoms.motif_wm_hints, s.atoms.motif_wm_hints, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&motif), 5);

  char res_name[] = "orvane", res_class[] = "Orvane";
  XClassHint class_hint{res_name, res_class};
  XSetClassHint(s.display, w.xid, &class_hint);

  Atom protocols[] = {s.atoms.wm_delete_window};
  XSetWMProtocols(s.display, w.xid, protocols, 1);

  // Which process and machine the window belongs to, for task managers and for scripts that
  // look a window up by its process.
  const unsigned long pid = static_cast<unsigned long>(getpid());
  XChangeProperty(s.display, w.xid, XInternAtom(s.display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) {
    char* list[] = {host};
    XTextProperty machine{};
    if (XStringListToTextProperty(list, 1, &machine)) {
      XSetWMClientMachine(s.display, w.xid, &machine);
      XFree(machine.value);
    }
  }

  // Without the input hint some managers never give the window the keyboard.
  if (XWMHints* hints = XAllocWMHints()) {
    hints->flags = InputHint | StateHint;
    hints->input = True;
    hints->initial_state = NormalState;
    XSetWMHints(s.display, w.xid, hints);
    XFree(hints);
  }
  SetSizeHints(s, w, nullptr);
}

void SetSizeHints(X11State& s, const X11Window& w, const Point* position) {
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  // Minimum = maximum: the window is drawn for one size and cannot be resized.
  // StaticGravity: a position we ask for is the window's own, not that of the frame a manager
  // puts around it (a title bar of awesome's, say), so moves and the centring land exactly.
  hints->flags = PSize | PMinSize | PMaxSize | PWinGravity;
  hints->win_gravity = StaticGravity;
  hints->width = hints->min_width = hints->max_width = w.screen_size.width;
  hints->height = hints->min_height = hints->max_height = w.screen_size.height;
  if (position != nullptr) {
    // USPosition: the program places itself (centred), which managers are to honour.
    hints->flags |= USPosition | PPosition;
    hints->x = position->x;
    hints->y = position->y;
  }
  XSetWMNormalHints(s.display, w.xid, hints);
  XFree(hints);
}

void X11Backend::SetCaption(WindowId id, std::string_view utf8) {
  X11State& s = *s_;
  X11Window* w = s.Find(id);
  if (w == nullptr || s.closed) return;
  std::string text(utf8);
  XChangeProperty(s.display, w->xid, s.atoms.net_wm_name, s.atoms.utf8_string, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                  int(text.size()));
  // WM_NAME for managers and tools that predate _NET_WM_NAME: STRING when the caption is
  // Latin-1, compound text otherwise, as ICCCM has it; UTF-8 when even that fails.
  char* list[] = {text.data()};
  XTextProperty name{};
  if (Xutf8TextListToTextProperty(s.display, list, 1, XStdICCTextStyle, &name) == Success) {
    XSetWMName(s.display, w->xid, &name);
    XFree(name.value);
  } else {
    XChangeProperty(s.display, w->xid, XA_WM_NAME, s.atoms.utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
  }
  XFlush(s.display);
}

void X11Backend::SetIcon(WindowId id, const Bitmap& icon, const std::vector<std::uint8_t>& mask,
                         const Bitmap& small, const std::vector<std::uint8_t>& small_mask) {
  X11State& s = *s_;
  X11Window* w = s.Find(id);
  if (w == nullptr || s.closed) return;
  std::vector<unsigned long> data;
  AppendIcon(data, icon, mask);
  AppendIcon(data, small, small_mask);
  // A dense screen's panels and switchers show icons larger: the same pixels, blown up, so the
  // manager need not smooth them.
  if (s.scale > 1 && mask.size() == icon.pixels.size() && small_mask.size() == small.pixels.size()) {
    AppendIcon(data, BlowUp(icon, s.scale), BlowUp(mask, icon.width, s.scale));
    AppendIcon(data, BlowUp(small, s.scale), BlowUp(small_mask, small.width, s.scale));
  }
  if (data.empty()) {
    XDeleteProperty(s.display, w->xid, s.atoms.net_wm_icon);
  } else {
    XChangeProperty(s.display, w->xid, s.atoms.net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
  }
  XFlush(s.display);
}

std::vector<unsigned long> ReadProperty32(Display* d, Window w, Atom property, Atom type) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> out;
  if (XGetWindowProperty(d, w, property, 0, 1L << 16, False, type, &actual, &format, &count,
                         &after, &data) != Success) {
    return out;
  }
  if (data != nullptr && actual == type && format == 32) {
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    out.assign(items, items + count);
  }
  if (data != nullptr) XFree(data);
  return out;
}

}  // namespace toolkit
