// Moving a window with the pointer. The left button goes to the system's move loop (the user's
// own settings of it, snapping, the keyboard's Escape), which holds the thread until the button
// is released while a timer calls the toolkit's pump to keep its tick going. That loop follows the left button
// alone: started for another, it ends on no release of that button and leaves the next move
// wrong. A right or middle press moves the window here instead, by the pointer's travel, inside
// the program's own loop.
#include <algorithm>
#include <utility>

#include "toolkit/backends/win32/win32_backend.h"
#include "toolkit/backends/win32/win32_state.h"

namespace toolkit {
namespace {

int VirtualKeyOf(int button) {
  switch (button) {
    case kLeftButton: return VK_LBUTTON;
    case kRightButton: return VK_RBUTTON;
    case kMiddleButton: return VK_MBUTTON;
    default: return 0;
  }
}

UINT ReleaseMessageOf(int button) { return button == kRightButton ? WM_RBUTTONUP : WM_MBUTTONUP; }

void FollowPointer(const Win32State::OwnMove& m) {
  POINT p{};
  if (!GetCursorPos(&p)) return;
  SetWindowPos(m.hwnd, nullptr, int(m.window_start.x + p.x - m.pointer_start.x),
               int(m.window_start.y + p.y - m.pointer_start.y), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

bool FilterOwnMove(Win32State& s, HWND hwnd, UINT message, LPARAM lparam) {
  Win32State::OwnMove& m = s.own_move;
  if (m.hwnd == nullptr || hwnd != m.hwnd) return false;
  if (message == WM_MOUSEMOVE) {
    FollowPointer(m);
    return true;
  }
  if (message == ReleaseMessageOf(m.button)) {
    FollowPointer(m);
    m = {};
    if (GetCapture() == hwnd) ::ReleaseCapture();
    return true;
  }
  // Someone else took the pointer: the move is over.
  if (message == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lparam) != hwnd) m = {};
  return false;
}

MoveCarried Win32Backend::BeginMove(WindowId id, const MoveStart& start, const std::function<void()>& pump) {
  const int button = start.button;
  Win32State& s = *s_;
  Win32Window* w = s.Find(id);
  const int vk = VirtualKeyOf(button);
  if (w == nullptr || s.moving || s.own_move.hwnd != nullptr || vk == 0) return MoveCarried::kEnded;
  HWND hwnd = w->hwnd;
  // Released already (its release waits in our queue): a move now would have nothing to end it.
  if (std::any_of(s.queue.begin(), s.queue.end(), [&](const BackendEvent& e) {
        return e.window == id && e.kind == BackendEvent::Kind::ButtonUp && e.button == button;
      }) ||
      GetKeyState(vk) >= 0) {
    return MoveCarried::kEnded;
  }
  POINT pointer{};
  GetCursorPos(&pointer);
  // The move takes the pointer; the press's release is not the toolkit's any more.
  w->buttons = 0;

  if (button != kLeftButton) {
    RECT r{};
    if (!GetWindowRect(hwnd, &r)) return MoveCarried::kEnded;
    s.own_move = {hwnd, button, pointer, POINT{r.left, r.top}};
    SetCapture(hwnd);
    return MoveCarried::kEnded;
  }

  s.moving = true;
  s.move_tick = pump;
  s.move_error = nullptr;
  SetTimer(hwnd, kMoveTimer, kMoveTickMs, nullptr);
  ::ReleaseCapture();
  // Returns when the system's move loop is over (the button released, or Escape). The press is
  // where the pointer is, in screen coordinates, as the system's own would carry it.
  SendMessageW(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(pointer.x, pointer.y));
  if (IsWindow(hwnd)) KillTimer(hwnd, kMoveTimer);
  s.moving = false;
  s.move_tick = nullptr;
  if (std::exception_ptr error = std::exchange(s.move_error, nullptr)) std::rethrow_exception(error);
  return MoveCarried::kEnded;
}

}  // namespace toolkit
