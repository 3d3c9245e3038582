#pragma once
// What the Win32 backend's files share. Only the files of this folder include it, so that
// <windows.h> and its macros stay out of the rest of the program.
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "toolkit/backend.h"
#include "toolkit/placement.h"

#include <windows.h>

// <windows.h> renames these to their A/W forms, which would rename the backend's members.
#undef CreateWindow
#undef RGB

namespace toolkit {

class Win32Accessibility;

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
  PixelSize size;         // its own pixels, as the toolkit composes them
  int scale = 1;          // screen pixels a side for each of ours, from its monitor's density
  PixelSize screen_size;  // size times scale: the window and its DIB section
  Win32Pixels pixels;
  // Where the toolkit composes when the window is scaled; each presented area is blown up
  // from here into the DIB section. Empty at scale 1, where it composes into the DIB.
  Bitmap composed;
  Region shape;  // kept at our size, to shape the window again at another scale
  bool shaped = false;
  HICON big_icon = nullptr, small_icon = nullptr;
  int buttons = 0;  // MouseButton bits held, for the capture
};

struct Win32State {
  HINSTANCE instance = nullptr;
  ATOM window_class = 0;
  int forced_scale = 0;  // ORVANE_SCALE, when it names one; 0 follows each monitor's density
  std::map<WindowId, Win32Window> windows;
  WindowId next_id = 1;
  std::deque<BackendEvent> queue;
  // The MSAA bridge (win32_accessibility.h); shared with the objects a screen reader holds.
  std::shared_ptr<Win32Accessibility> accessibility;

  // The last press and release of a button on one of our windows, where the pointer was on
  // the screen when each happened: a move counts from the press, which the toolkit may get
  // to only once the pointer has gone on.
  struct ButtonAt {
    int button = 0;
    POINT screen{};
  } last_press, last_release;

  // The system's move loop is running: messages are its to take, not ours.
  bool moving = false;
  // A move of our own, for a button the system's loop does not follow or a press taken late:
  // the window goes by the pointer's travel from where the button was pressed until that
  // button is released.
  struct OwnMove {
    HWND hwnd = nullptr;
    int button = 0;
    POINT pointer_start{};
    POINT window_start{};
  } own_move;
  std::function<void()> move_tick;  // BeginMove's pump, while the move lasts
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

// win32_accessibility.cpp
// WM_GETOBJECT: true, with the answer in `out`, when the bridge answers it.
bool AnswerGetObject(Win32State& s, HWND hwnd, WindowId id, WPARAM wparam, LPARAM lparam, LRESULT& out);

// win32_backend.cpp
// The desktop as it is now: the primary monitor and its work area.
DesktopLayout CurrentDesktop();

// win32_move.cpp
// Takes the messages of a move of our own while it runs; false for every other message.
bool FilterOwnMove(Win32State& s, HWND hwnd, UINT message, LPARAM lparam);

// win32_release.cpp
// Where the message being handled happened, in screen pixels (a press, a release, a motion).
POINT MessagePoint();
UINT ReleaseMessageOf(int button);  // WM_LBUTTONUP and the others; 0 for no such button
struct Released {
  POINT at;     // where it was let go, in screen pixels
  bool queued;  // its release waits in a queue (ours or the system's, which keep it)
};
// Whether `button` is up already, and where it was let go; nothing while it is held.
std::optional<Released> ReleaseOf(const Win32State& s, WindowId id, HWND hwnd, int button);

// win32_present.cpp
// The DIB section for the window's screen size, and the buffer beside it when scaled.
bool CreatePixels(Win32Window& w);
void ReleasePixels(Win32Window& w);
void PaintFromPixels(Win32Window& w);
HICON MakeIcon(const Bitmap& image, const std::vector<std::uint8_t>& mask);
// The region blown up by `scale`.
HRGN RegionToHrgn(const Region& region, int scale = 1);

// win32_scale.cpp
// The density of the monitor the window is on, in dots per inch (96 where the system cannot
// tell, or the process is not aware of monitors' densities).
unsigned WindowDpi(HWND hwnd);
// The scale for a window of `size` (its own pixels) at `dpi`: ORVANE_SCALE if it named one,
// else the largest up to the density's at which it fits the work area of its monitor.
int ScaleFor(const Win32State& s, unsigned dpi, HWND hwnd, PixelSize size);
// Shows the window at `scale`: new pixels at the new size holding what was composed, blown up
// again, and the region scaled. False (the window as it was) when the pixels cannot be made.
bool Rescale(Win32Window& w, int scale);

}  // namespace toolkit
