// Moving a window with the pointer: by the pointer's travel from the press to that button's
// release, whichever way the move is carried.
//
// - The button is up already (the toolkit got to the press late, the whole drag queued behind
//   it): the window goes straight to where the travel from the press to the queued release
//   takes it, and no move starts, since nothing would end it.
// - The left button, held, with the pointer still where it was pressed: the system's move loop
//   (the user's own settings of it, snapping, the keyboard's Escape). It holds the thread until
//   the button is released, while a timer calls the toolkit's pump to keep its tick going.
// - Any other held button, a left press taken late, once the pointer has travelled, and every
//   press under Wine: a move of our own, inside the program's own loop, counted from the press.
//   The system's loop follows the left button alone (started for another, it ends on no
//   release of that button and leaves the next move wrong), and it counts from where the
//   pointer is when it starts.
#include <utility>

#include "toolkit/backends/win32/win32_backend.h"
#include "toolkit/backends/win32/win32_state.h"

namespace toolkit {
namespace {

void MoveByTravel(HWND hwnd, POINT window_start, POINT from, POINT to) {
  SetWindowPos(hwnd, nullptr, int(window_start.x + to.x - from.x), int(window_start.y + to.y - from.y), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Under Wine the system's move is the X window manager's: Wine hands it over after the press,
// and a button let go before the manager has taken the pointer (milliseconds on a quiet
// machine, more on a loaded one) leaves the window following the pointer, with the keyboard,
// until the next click. Nothing of ours can end that move, so there we never start it. Wine
// names itself by an export of its ntdll.
bool SystemMoveMaySlip() {
  static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return wine;
}

}  // namespace

bool FilterOwnMove(Win32State& s, HWND hwnd, UINT message, LPARAM lparam) {
  Win32State::OwnMove& m = s.own_move;
  if (m.hwnd == nullptr || hwnd != m.hwnd) return false;
  if (message == WM_MOUSEMOVE) {
    MoveByTravel(m.hwnd, m.window_start, m.pointer_start, MessagePoint());
    return true;
  }
  if (message == ReleaseMessageOf(m.button)) {
    // Where it was let go, not where the pointer is by the time we look.
    MoveByTravel(m.hwnd, m.window_start, m.pointer_start, MessagePoint());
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
  if (w == nullptr || s.moving || s.own_move.hwnd != nullptr) return MoveCarried::kEnded;
  if (button != kLeftButton && button != kRightButton && button != kMiddleButton) return MoveCarried::kEnded;
  HWND hwnd = w->hwnd;
  RECT r{};
  if (!GetWindowRect(hwnd, &r)) return MoveCarried::kEnded;
  const POINT window_start{r.left, r.top};
  POINT pointer{};
  GetCursorPos(&pointer);
  // The move counts from the press; one we know nothing of is where the pointer is.
  const POINT from = s.last_press.button == button ? s.last_press.screen : pointer;
  // The move takes the pointer; the press's release is not the toolkit's any more.
  w->buttons = 0;

  if (const std::optional<Released> released = ReleaseOf(s, id, hwnd, button)) {
    MoveByTravel(hwnd, window_start, from, released->at);
    // A queued release ends the press's capture when it comes; one that went elsewhere leaves
    // it behind.
    if (!released->queued && GetCapture() == hwnd) ::ReleaseCapture();
    return MoveCarried::kEnded;
  }

  if (button != kLeftButton || pointer.x != from.x || pointer.y != from.y || SystemMoveMaySlip()) {
    s.own_move = {hwnd, button, from, window_start};
    SetCapture(hwnd);
    // Caught up with the travel made while the press waited.
    MoveByTravel(hwnd, window_start, from, pointer);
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
