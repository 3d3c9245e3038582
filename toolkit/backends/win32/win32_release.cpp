// Whether, and where, a button of a move was let go. The toolkit handles a press once it gets
// to it: after a release's loops that can be when the whole drag is over, with its release
// waiting in the queue behind the press, and a move started then would have nothing to end it.
#include <algorithm>

#include "toolkit/backends/win32/win32_state.h"

namespace toolkit {
namespace {

// GetAsyncKeyState reads the physical buttons; the messages name the logical ones, which the
// user's swap exchanges.
int PhysicalKeyOf(int button) {
  const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
  switch (button) {
    case kLeftButton: return swapped ? VK_RBUTTON : VK_LBUTTON;
    case kRightButton: return swapped ? VK_LBUTTON : VK_RBUTTON;
    case kMiddleButton: return VK_MBUTTON;
    default: return 0;
  }
}

}  // namespace

POINT MessagePoint() {
  const DWORD pos = GetMessagePos();
  return POINT{short(LOWORD(pos)), short(HIWORD(pos))};
}

UINT ReleaseMessageOf(int button) {
  switch (button) {
    case kLeftButton: return WM_LBUTTONUP;
    case kRightButton: return WM_RBUTTONUP;
    case kMiddleButton: return WM_MBUTTONUP;
    default: return 0;
  }
}

std::optional<Released> ReleaseOf(const Win32State& s, WindowId id, HWND hwnd, int button) {
  // Taken off the system's queue already, and waiting in ours.
  if (std::any_of(s.queue.begin(), s.queue.end(), [&](const BackendEvent& e) {
        return e.window == id && e.kind == BackendEvent::Kind::ButtonUp && e.button == button;
      })) {
    if (s.last_release.button == button) return Released{s.last_release.screen, true};
  }
  // Still in the system's queue: looked at, and left there for the toolkit. The look also
  // takes in whatever input has arrived since (Wine reads its X events there).
  MSG msg{};
  const UINT up = ReleaseMessageOf(button);
  if (up != 0 && PeekMessageW(&msg, hwnd, up, up, PM_NOREMOVE | PM_NOYIELD)) return Released{msg.pt, true};
  // Up with no release of ours (it went elsewhere): it was let go where the pointer is now,
  // or near enough.
  if (const int vk = PhysicalKeyOf(button); vk != 0 && GetAsyncKeyState(vk) >= 0) {
    POINT p{};
    GetCursorPos(&p);
    return Released{p, false};
  }
  return std::nullopt;
}

}  // namespace toolkit
