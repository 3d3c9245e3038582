#pragma once
// What the Win32 backend's files share. Only the files of this folder include it, so that
// <windows.h> and its macros stay out of the rest of the program.
#include <deque>
#include <exception>
#include <functional>
#include <map>

#include "toolkit/backend.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// <windows.h> renames these to their A/W forms, which would rename the backend's members.
#undef CreateWindow
#undef RGB

namespace toolkit {

// The window's last presented pixels, kept for WM_PAINT: the system may ask for any part of
// the window again at any time (uncovered, restored), and the DIB answers without the toolkit.
struct Win32Pixels {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  std::uint32_t* bits = nullptr;  // top-down rows of 0x00RRGGBB, the toolkit's own format
  bool presented = false;
};

struct Win32Window {
  HWND hwnd = nullptr;
  PixelSize size;
  Win32Pixels pixels;
  HICON big_icon = nullptr, small_icon = nullptr;
  bool tracking_leave = false;
  int buttons = 0;  // MouseButton bits held, for the capture
};

struct Win32State {
  HINSTANCE instance = nullptr;
  ATOM window_class = 0;
  std::map<WindowId, Win32Window> windows;
  WindowId next_id = 1;
  std::deque<BackendEvent> queue;

  // The system's move loop is running: messages are its to take, not ours.
  bool moving = false;
  std::function<void()> move_tick;
  std::exception_ptr move_error;

  Win32Window* Find(WindowId w) {
    const auto it = windows.find(w);
    return it == windows.end() ? nullptr : &it->second;
  }
  WindowId IdOf(HWND hwnd) const {
    for (const auto& [id, w] : windows)
      if (w.hwnd == hwnd) return id;
    return 0;
  }
};

// The timer that drives the move tick while the system's move loop runs.
inline constexpr UINT_PTR kMoveTimer = 1;
inline constexpr UINT kMoveTickMs = 50;

// win32_window_proc.cpp
LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// win32_present.cpp
bool CreatePixels(Win32Window& w);
void ReleasePixels(Win32Window& w);
void PaintFromPixels(Win32Window& w);
HICON MakeIcon(const Bitmap& image, const std::vector<std::uint8_t>& mask);
HRGN RegionToHrgn(const Region& region);

}  // namespace toolkit
