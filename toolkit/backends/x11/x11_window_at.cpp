// Which of our windows is topmost at a point of the screen. The root's children are walked
// from the top of the stacking order down. A window manager's frame is descended into to
// find the client window it holds; the first window that covers the point decides. Shapes
// count: where a window is shaped away, the point shows (and belongs to) what lies below.
#include "toolkit/backends/x11/x11_backend.h"
#include "toolkit/backends/scaled_pixels.h"
#include "toolkit/backends/x11/x11_state.h"

#include <X11/extensions/shape.h>

namespace toolkit {
namespace {

enum class Hit { kNothing, kOurs, kOther };

// Frames nest a client a level or two deep (frame, perhaps a wrapper, client); deeper than
// this is another program's own window tree.
constexpr int kMaxDepth = 3;

// Another program's window takes the pointer only inside both its bounding shape (what it
// shows) and its input shape; unshaped, each is the whole window. A compositor's overlay,
// whose input shape is empty, is passed through.
bool ShapeContains(X11State& s, Window w, int kind, Point p) {
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(s.display, w, kind, &count, &ordering);
  if (rects == nullptr) return false;  // empty, or the window is gone
  bool inside = false;
  for (int i = 0; i < count && !inside; ++i) {
    const XRectangle& r = rects[i];
    inside = p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height;
  }
  XFree(rects);
  return inside;
}

bool TakesPointer(X11State& s, Window w, Point p) {
  return (!s.has_shape || ShapeContains(s, w, ShapeBounding, p)) &&
         (!s.has_input_shape || ShapeContains(s, w, ShapeInput, p));
}

// `p` is relative to the inside of `parent`. On kOurs, `found` is the window.
Hit Search(X11State& s, Window parent, Point p, int depth, Window& found) {
  Window root = 0, grandparent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(s.display, parent, &root, &grandparent, &children, &count)) return Hit::kNothing;
  Hit hit = Hit::kNothing;
  // XQueryTree lists bottom first.
  for (unsigned i = count; i-- > 0 && hit == Hit::kNothing;) {
    const Window c = children[i];
    XWindowAttributes a;
    // A window gone since the listing fails here (its error is ignored) and is skipped.
    if (!XGetWindowAttributes(s.display, c, &a) || a.map_state != IsViewable ||
        a.c_class == InputOnly) {
      continue;
    }
    const int bw = a.border_width;
    const Point local{p.x - a.x - bw, p.y - a.y - bw};
    if (local.x < -bw || local.y < -bw || local.x >= a.width + bw || local.y >= a.height + bw) {
      continue;
    }
    if (const X11Window* ours = s.Find(WindowId(c))) {
      if (!ours->shaped || ours->shape.Contains(FloorDiv(local.x, s.scale), FloorDiv(local.y, s.scale))) {
        found = c;
        hit = Hit::kOurs;
      }
      continue;
    }
    if (!TakesPointer(s, c, local)) continue;
    hit = depth < kMaxDepth && Search(s, c, local, depth + 1, found) == Hit::kOurs ? Hit::kOurs
                                                                                   : Hit::kOther;
  }
  if (children != nullptr) XFree(children);
  return hit;
}

}  // namespace

WindowId X11Backend::WindowAt(Point screen) {
  X11State& s = *s_;
  if (s.closed || s.windows.empty()) return 0;
  // The pointer left for something the server cannot see into (XWayland's last position is
  // still inside our window); any point asked about now lies over another window.
  if (s.pointer.Away()) return 0;
  Window found = 0;
  return Search(s, s.root, screen, 0, found) == Hit::kOurs ? WindowId(found) : 0;
}

}  // namespace toolkit
