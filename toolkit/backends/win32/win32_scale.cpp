// Monitors' densities. A process that declares itself aware of each monitor's density (the
// manifest) gets the real pixels of each monitor and must scale itself; the system tells it
// the density of the window's monitor, and sends WM_DPICHANGED when that changes. The calls
// that tell it are newer than the oldest systems we run on, so they are looked up by name:
// GetDpiForWindow (Windows 10), else GetDpiForMonitor (8.1), else the system's one density.
#include "toolkit/backends/display_scale.h"
#include "toolkit/backends/win32/win32_state.h"

namespace toolkit {
namespace {

using DpiForWindowFunction = UINT(WINAPI*)(HWND);
using DpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI: the density the user chose for it

template <typename Function>
Function Lookup(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                : nullptr;
}

DpiForWindowFunction DpiForWindow() {
  static const DpiForWindowFunction f =
      Lookup<DpiForWindowFunction>(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow");
  return f;
}

DpiForMonitorFunction DpiForMonitor() {
  // From the system's own folder only: a shcore.dll beside the program is not to be loaded.
  static const DpiForMonitorFunction f = Lookup<DpiForMonitorFunction>(
      LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32), "GetDpiForMonitor");
  return f;
}

}  // namespace

unsigned WindowDpi(HWND hwnd) {
  if (DpiForWindowFunction f = DpiForWindow()) {
    if (const UINT dpi = f(hwnd)) return dpi;
  }
  if (DpiForMonitorFunction f = DpiForMonitor()) {
    UINT x = 0, y = 0;
    if (SUCCEEDED(f(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), kEffectiveDpi, &x, &y)) && x > 0) return x;
  }
  unsigned dpi = 96;
  if (HDC screen = GetDC(nullptr)) {
    if (const int d = GetDeviceCaps(screen, LOGPIXELSX); d > 0) dpi = unsigned(d);
    ReleaseDC(nullptr, screen);
  }
  return dpi;
}

int ScaleFor(const Win32State& s, unsigned dpi, HWND hwnd, PixelSize size) {
  if (s.forced_scale > 0) return s.forced_scale;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor)) return ScaleForDpi(double(dpi));
  const RECT& work = monitor.rcWork;
  return FittingScale(ScaleForDpi(double(dpi)), size, {int(work.right - work.left), int(work.bottom - work.top)});
}

}  // namespace toolkit
