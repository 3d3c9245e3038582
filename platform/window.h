#pragma once
// Window-system calls in their classic shapes, served by the toolkit on every backend. They
// are bound to the window services they go to, given at construction: a control takes its
// form's (`platform::WindowCalls calls(Parent().Services())`), a test may hand a wrapper.
#include <cstdint>

#include "toolkit/handles.h"
#include "toolkit/region.h"
#include "toolkit/window_services.h"

// <windows.h> defines WM_NCLBUTTONDOWN and HTCAPTION as macros. Windows files include it
// after the program's own headers; this stops the other order, which would rewrite the names
// below.
#if defined(WM_NCLBUTTONDOWN) || defined(HTCAPTION)
#error "<windows.h> is included before this header: include the program's headers first"
#endif

namespace platform {

using HWND = toolkit::HWND;
using BOOL = int;
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

struct POINT {
  std::int32_t x = 0, y = 0;
};

// A region handle; the window that takes it over owns it (SetWindowRgn).
using HRGN = toolkit::Region*;

inline constexpr UINT WM_NCLBUTTONDOWN = 0xA1;
inline constexpr WPARAM HTCAPTION = 2;

HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h);

class WindowCalls {
 public:
  explicit WindowCalls(toolkit::WindowServices& services) : services_(services) {}

  BOOL GetCursorPos(POINT* point) const;
  // The handle of the form or windowed control under a screen point; 0 when the point is over
  // another program's window or the desktop.
  HWND WindowFromPoint(POINT point) const;
  // The window takes over the region (and frees it); returns nonzero on success.
  int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) const;
  BOOL ReleaseCapture() const;
  // Only WM_NCLBUTTONDOWN with HTCAPTION is understood: it starts a move of the window.
  LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) const;

 private:
  toolkit::WindowServices& services_;
};

}  // namespace platform
