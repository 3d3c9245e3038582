// The classic window-system calls, served by the toolkit so that they mean the same on every
// display backend.
#include "platform/window.h"

#include <memory>

#include "toolkit/application.h"
#include "toolkit/form.h"

namespace platform {

BOOL GetCursorPos(POINT* point) {
  if (!point) return 0;
  const toolkit::Point p = toolkit::Application::Current().CursorPos();
  point->x = p.x;
  point->y = p.y;
  return 1;
}

HWND WindowFromPoint(POINT point) {
  return toolkit::Application::Current().WindowFromPoint({point.x, point.y});
}

HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
  return new toolkit::Region(toolkit::Region::RoundRect(x1, y1, x2, y2, w, h));
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
  // The window owns the region from here on, whether or not it can use it.
  std::unique_ptr<toolkit::Region> owned(region);
  toolkit::Form* form = toolkit::Application::Current().FormOfHandle(hwnd);
  if (!form || !owned) return 0;
  form->SetRegion(std::move(*owned), redraw != 0);
  return 1;
}

BOOL ReleaseCapture() {
  toolkit::Application::Current().ReleaseCapture();
  return 1;
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_NCLBUTTONDOWN && wparam == HTCAPTION) toolkit::Application::Current().BeginWindowMove(hwnd);
  return 0;
}

}  // namespace platform
