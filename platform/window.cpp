// The classic window-system calls, served by the toolkit's window services so that they mean
// the same on every display backend.
#include "platform/window.h"

#include <memory>

namespace platform {

HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
  return new toolkit::Region(toolkit::Region::RoundRect(x1, y1, x2, y2, w, h));
}

BOOL WindowCalls::GetCursorPos(POINT* point) const {
  if (!point) return 0;
  const toolkit::Point p = services_.CursorPos();
  point->x = p.x;
  point->y = p.y;
  return 1;
}

HWND WindowCalls::WindowFromPoint(POINT point) const { return services_.WindowFromPoint({point.x, point.y}); }

int WindowCalls::SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) const {
  // The window owns the region from here on, whether or not it can use it.
  std::unique_ptr<toolkit::Region> owned(region);
  if (!owned) return 0;
  return services_.SetWindowRegion(hwnd, std::move(*owned), redraw != 0) ? 1 : 0;
}

BOOL WindowCalls::ReleaseCapture() const {
  services_.ReleaseCapture();
  return 1;
}

LRESULT WindowCalls::SendMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM) const {
  if (message == WM_NCLBUTTONDOWN && wparam == HTCAPTION) services_.BeginWindowMove(hwnd);
  return 0;
}

}  // namespace platform
