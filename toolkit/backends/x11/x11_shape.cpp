// Window regions through the Shape extension. A region is one span per row; rows that
// share a span become one rectangle, so a round rectangle costs a few rectangles for its
// corners and one for its straight middle.
#include "toolkit/backends/x11/x11_backend.h"
#include "toolkit/backends/x11/x11_state.h"

#include <X11/extensions/shape.h>

namespace toolkit {

std::vector<XRectangle> ShapeRectangles(const Region& region, int scale) {
  std::vector<XRectangle> out;
  const PixelRect b = region.Bounds();
  for (int y = b.y; y < b.Bottom(); ++y) {
    int begin = 0, end = 0;
    region.RowSpan(y, begin, end);
    if (begin >= end) continue;
    if (!out.empty()) {
      XRectangle& last = out.back();
      if (last.y + last.height == y && last.x == begin && last.x + last.width == end) {
        ++last.height;
        continue;
      }
    }
    out.push_back({short(begin), short(y), static_cast<unsigned short>(end - begin), 1});
  }
  if (scale > 1) {
    for (XRectangle& r : out) {
      r = {short(r.x * scale), short(r.y * scale), static_cast<unsigned short>(r.width * scale),
           static_cast<unsigned short>(r.height * scale)};
    }
  }
  return out;
}

void X11Backend::SetShape(WindowId id, const Region& region) {
  X11State& s = *s_;
  X11Window* w = s.Find(id);
  if (w == nullptr) return;
  w->shape = region;
  w->shaped = true;
  if (s.closed || !s.has_shape) return;
  std::vector<XRectangle> rects = ShapeRectangles(region, s.scale);
  // One rectangle per band, top to bottom: YXBanded lets the server skip sorting them.
  XShapeCombineRectangles(s.display, w->xid, ShapeBounding, 0, 0, rects.data(), int(rects.size()),
                          ShapeSet, YXBanded);
  // Input takes the same rectangles: the pointer is ours exactly where our pixels are.
  if (s.has_input_shape) {
    XShapeCombineRectangles(s.display, w->xid, ShapeInput, 0, 0, rects.data(),
                            int(rects.size()), ShapeSet, YXBanded);
  }
  XFlush(s.display);
}

}  // namespace toolkit
