// The least a once-a-second Windows status window costs, as a peer for orvane.exe under Wine
// (bench/wine_idle.sh): a popup of the program's size that asks for the memory status once a
// second and repaints a small rectangle with what it read. No pointer handling of its own.
#include <windows.h>

namespace {

constexpr UINT_PTR kTick = 1;
constexpr RECT kFigure{10, 10, 190, 22};
DWORD shade = 0;

LRESULT CALLBACK BareProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_TIMER: {
      MEMORYSTATUSEX ex{};
      ex.dwLength = sizeof ex;
      if (GlobalMemoryStatusEx(&ex)) shade = DWORD(ex.ullAvailPhys >> 20) & 0xFF;
      InvalidateRect(hwnd, &kFigure, FALSE);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      HBRUSH brush = CreateSolidBrush(RGB(shade, 0x80, 0x40));
      FillRect(dc, &kFigure, brush);
      DeleteObject(brush);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      RECT all;
      GetClientRect(hwnd, &all);
      FillRect(reinterpret_cast<HDC>(wparam), &all, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
      return 1;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = BareProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = L"BareStatusWindow";
  if (!RegisterClassExW(&wc)) return 1;
  HWND hwnd = CreateWindowExW(WS_EX_APPWINDOW, wc.lpszClassName, L"bare status window", WS_POPUP | WS_VISIBLE,
                              0, 0, 381, 297, nullptr, nullptr, instance, nullptr);
  if (hwnd == nullptr) return 1;
  SetTimer(hwnd, kTick, 1000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
