// The window procedure: each message of one of our windows becomes at most one backend
// event, queued for the toolkit's loop. Nothing of the toolkit runs in here, but the move
// tick while the system's move loop holds the thread.
#include "toolkit/backends/win32/win32_keys.h"
#include "toolkit/backends/scaled_pixels.h"
#include "toolkit/backends/win32/win32_state.h"

namespace toolkit {
namespace {

int ButtonsOf(WPARAM wparam) {
  int b = 0;
  if (wparam & MK_LBUTTON) b |= kLeftButton;
  if (wparam & MK_RBUTTON) b |= kRightButton;
  if (wparam & MK_MBUTTON) b |= kMiddleButton;
  return b;
}

// Client coordinates are signed 16-bit halves: a captured pointer left of the window is < 0.
int LowX(LPARAM l) { return int(short(LOWORD(DWORD(l)))); }
int HighY(LPARAM l) { return int(short(HIWORD(DWORD(l)))); }

std::uint32_t LayoutChar(unsigned vk) { return std::uint32_t(MapVirtualKeyW(vk, MAPVK_VK_TO_CHAR) & 0x7FFFFFFF); }

unsigned Modifiers(bool alt) {
  unsigned m = 0;
  if (GetKeyState(VK_SHIFT) < 0) m |= kShift;
  if (GetKeyState(VK_CONTROL) < 0) m |= kCtrl;
  if (alt || GetKeyState(VK_MENU) < 0) m |= kAlt;
  return m;
}

void RunMoveTick(Win32State& s, HWND hwnd) {
  if (!s.move_tick || s.move_error) return;
  try {
    s.move_tick();
  } catch (...) {
    // The program is ending (or failed) mid-move: end the move, and let BeginMove carry
    // the exception on once the system's loop is no longer on the stack.
    s.move_error = std::current_exception();
    KillTimer(hwnd, kMoveTimer);
    ::ReleaseCapture();
    PostMessageW(hwnd, WM_CANCELMODE, 0, 0);
  }
}

}  // namespace

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* s = reinterpret_cast<Win32State*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  const WindowId id = s ? s->IdOf(hwnd) : 0;
  Win32Window* w = s ? s->Find(id) : nullptr;
  if (w == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  if (FilterOwnMove(*s, hwnd, message, lparam)) return 0;

  BackendEvent e;
  e.window = id;
  auto queue = [&](BackendEvent::Kind kind) {
    e.kind = kind;
    s->queue.push_back(e);
  };
  // Client coordinates are the screen's pixels; the toolkit's are ours.
  auto at = [&] {
    e.x = FloorDiv(LowX(lparam), w->scale);
    e.y = FloorDiv(HighY(lparam), w->scale);
  };
  auto button = [&](BackendEvent::Kind kind, int which) {
    at();
    e.button = which;
    // Where on the screen it happened, which a move started from this press counts from.
    const Win32State::ButtonAt at_screen{which, MessagePoint()};
    // The window keeps the pointer while a button is held, so the release comes here too.
    if (kind == BackendEvent::Kind::ButtonDown) {
      s->last_press = at_screen;
      if (w->buttons == 0) SetCapture(hwnd);
      w->buttons |= which;
    } else {
      s->last_release = at_screen;
      w->buttons &= ~which;
      if (w->buttons == 0 && GetCapture() == hwnd) ::ReleaseCapture();
    }
    queue(kind);
    return LRESULT(0);
  };

  switch (message) {
    case WM_MOUSEMOVE:
      // No leave tracking (TrackMouseEvent): the controls end their hover look by their own
      // timer, running only while the pointer is over one, and the toolkit wants no leave;
      // Wine keeps it by asking the X server where the pointer is every 400 ms, so a
      // pointer resting on a bare spot would cost three times the idle work.
      at();
      e.buttons = ButtonsOf(wparam);
      queue(BackendEvent::Kind::PointerMove);
      return 0;
    case WM_LBUTTONDOWN: return button(BackendEvent::Kind::ButtonDown, kLeftButton);
    case WM_RBUTTONDOWN: return button(BackendEvent::Kind::ButtonDown, kRightButton);
    case WM_MBUTTONDOWN: return button(BackendEvent::Kind::ButtonDown, kMiddleButton);
    case WM_LBUTTONUP: return button(BackendEvent::Kind::ButtonUp, kLeftButton);
    case WM_RBUTTONUP: return button(BackendEvent::Kind::ButtonUp, kRightButton);
    case WM_MBUTTONUP: return button(BackendEvent::Kind::ButtonUp, kMiddleButton);
    case WM_CAPTURECHANGED:
      // Someone else took the pointer (the move loop, another window): the held buttons'
      // releases will not come here.
      if (reinterpret_cast<HWND>(lparam) != hwnd) w->buttons = 0;
      return 0;

    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // Alt with a key arrives as WM_SYSKEYDOWN with bit 29 set. A held key is one press: its
      // repeats, which come with the previous-state bit 30 set, are no keys of their own.
      if ((lparam & (LPARAM(1) << 30)) != 0) return 0;
      const bool alt = message == WM_SYSKEYDOWN && (lparam & (LPARAM(1) << 29)) != 0;
      if (message == WM_SYSKEYDOWN && wparam == VK_F4) break;  // Alt+F4: the system closes us
      e.key = win32::KeyFromVirtualKey(unsigned(wparam), LayoutChar);
      if (e.key == 0) return 0;
      e.modifiers = Modifiers(alt);
      queue(BackendEvent::Kind::KeyDown);
      return 0;
    }
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
      // Left to the system, a released Alt or an Alt+letter would enter menu mode.
      return 0;
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_KEYMENU) return 0;
      break;

    case WM_ERASEBKGND:
      return 1;  // the frame covers every pixel
    case WM_PAINT:
      if (w->pixels.presented) {
        PaintFromPixels(*w);
      } else {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        e.area = CoveringArea({int(ps.rcPaint.left), int(ps.rcPaint.top), int(ps.rcPaint.right - ps.rcPaint.left),
                               int(ps.rcPaint.bottom - ps.rcPaint.top)},
                              w->scale)
                     .Intersect({0, 0, w->size.width, w->size.height});
        EndPaint(hwnd, &ps);
        queue(BackendEvent::Kind::Expose);
      }
      return 0;
    case WM_GETDPISCALEDSIZE: {
      // Asked, before a change of density, what size the window will take at the new one:
      // whole blocks, not the system's proportional stretch, so the rectangle it suggests
      // next fits us exactly.
      auto* size = reinterpret_cast<SIZE*>(lparam);
      const int scale = ScaleFor(*s, LOWORD(wparam), hwnd, w->size);
      size->cx = w->size.width * scale;
      size->cy = w->size.height * scale;
      return TRUE;
    }
    case WM_DPICHANGED: {
      // Moved to a monitor of another density (or the user changed it). The system suggests
      // where the window goes at the new density; its size is ours to keep whole blocks.
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      const int scale = ScaleFor(*s, LOWORD(wparam), hwnd, w->size);
      Rescale(*w, scale);
      SetWindowPos(hwnd, nullptr, suggested ? int(suggested->left) : 0, suggested ? int(suggested->top) : 0,
                   w->screen_size.width, w->screen_size.height,
                   (suggested ? 0u : UINT(SWP_NOMOVE)) | SWP_NOZORDER | SWP_NOACTIVATE);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case WM_DISPLAYCHANGE:
      // The monitors changed. A window now on none is out of the user's reach (no pointer
      // gets to it): it goes where it opened, centred on the primary monitor's work area.
      if (MonitorFromWindow(hwnd, MONITOR_DEFAULTTONULL) == nullptr) {
        const Point p = CentredPosition(CurrentDesktop(), w->screen_size);
        SetWindowPos(hwnd, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      break;
    case WM_GETOBJECT:
      // A screen reader asks for what the window holds.
      if (LRESULT answer = 0; AnswerGetObject(*s, hwnd, id, wparam, lparam, answer)) return answer;
      break;
    case WM_CLOSE:
      // The toolkit ends the program and destroys the window itself.
      queue(BackendEvent::Kind::Closed);
      return 0;
    case WM_TIMER:
      if (wparam == kMoveTimer) {
        if (s->moving) RunMoveTick(*s, hwnd);
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace toolkit
