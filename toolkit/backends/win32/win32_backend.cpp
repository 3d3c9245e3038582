// The windows' lifetime and placement, and the event loop's side of the backend: taking
// messages off the thread's queue and waiting for the next.
#include "toolkit/backends/win32/win32_backend.h"

#include <algorithm>
#include <string>
#include <utility>

#include "toolkit/backends/display_scale.h"
#include "toolkit/backends/scaled_pixels.h"
#include "toolkit/backends/win32/win32_accessibility.h"
#include "toolkit/backends/win32/win32_state.h"
#include "toolkit/utf8.h"

namespace toolkit {
namespace {

constexpr wchar_t kClassName[] = L"OrvaneForm";

}  // namespace

std::unique_ptr<Win32Backend> Win32Backend::Open() {
  auto s = std::make_unique<Win32State>();
  s->instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = s->instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // The program's first icon resource, until the form sets its own.
  wc.hIcon = LoadIconW(s->instance, MAKEINTRESOURCEW(1));
  wc.lpszClassName = kClassName;
  s->window_class = RegisterClassExW(&wc);
  if (s->window_class == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  // The user's scale holds on every monitor; refused, each monitor's density decides.
  s->forced_scale = ScaleOverrideFromEnvironment().value_or(0);
  s->accessibility = std::make_shared<Win32Accessibility>(*s);
  return std::unique_ptr<Win32Backend>(new Win32Backend(std::move(s)));
}

Win32Backend::Win32Backend(std::unique_ptr<Win32State> state) : s_(std::move(state)) {}

Win32Backend::~Win32Backend() {
  // A screen reader may still hold objects of ours: they answer from here that they are gone.
  s_->accessibility->Disconnect();
  for (auto& [id, w] : s_->windows) {
    ReleasePixels(w);
    if (w.hwnd) ::DestroyWindow(w.hwnd);
    if (w.big_icon) DestroyIcon(w.big_icon);
    if (w.small_icon) DestroyIcon(w.small_icon);
  }
  if (s_->window_class) UnregisterClassW(kClassName, s_->instance);
}

DesktopLayout Win32Backend::Desktop() { return CurrentDesktop(); }

DesktopLayout CurrentDesktop() {
  // The primary monitor always has its top-left at the origin of the desktop; the work area
  // is that monitor's less the taskbar and docked bars.
  DesktopLayout desk;
  desk.screen = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  desk.monitors.push_back({0, 0, desk.screen.width, desk.screen.height});
  RECT work{};
  if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
    desk.work_area = PixelRect{int(work.left), int(work.top), int(work.right - work.left), int(work.bottom - work.top)};
  return desk;
}

WindowId Win32Backend::CreateWindow(PixelSize size) {
  Win32State& s = *s_;
  const PixelSize real{std::max(size.width, 1), std::max(size.height, 1)};
  // A popup has no frame of the system's: the form draws its own. WS_EX_APPWINDOW puts it
  // in the taskbar; the system menu there closes and minimises it.
  HWND hwnd = CreateWindowExW(WS_EX_APPWINDOW, kClassName, L"", WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX,
                              0, 0, real.width, real.height, nullptr, nullptr, s.instance, nullptr);
  if (hwnd == nullptr) return 0;
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&s));
  const WindowId id = s.next_id++;
  Win32Window& w = s.windows[id];
  w.hwnd = hwnd;
  w.size = real;
  // Made at the top-left of the primary monitor, where the form's placement centres it: that
  // monitor's density is the one it opens at.
  w.scale = ScaleFor(s, WindowDpi(hwnd), hwnd, real);
  w.screen_size = ScaledUp(real, w.scale);
  if (w.scale > 1) {
    SetWindowPos(hwnd, nullptr, 0, 0, w.screen_size.width, w.screen_size.height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (!CreatePixels(w)) {
    ::DestroyWindow(hwnd);
    s.windows.erase(id);
    return 0;
  }
  return id;
}

PixelSize Win32Backend::ScreenSize(WindowId id) {
  const Win32Window* w = s_->Find(id);
  return w == nullptr ? PixelSize{} : w->screen_size;
}

Point Win32Backend::FromScreen(WindowId id, Point screen) {
  const Win32Window* w = s_->Find(id);
  if (w == nullptr) return {};
  const Point at = WindowPosition(id);
  return ScaledDown({screen.x - at.x, screen.y - at.y}, w->scale);
}

void Win32Backend::DestroyWindow(WindowId id) {
  Win32Window* w = s_->Find(id);
  if (w == nullptr) return;
  ReleasePixels(*w);
  ::DestroyWindow(w->hwnd);
  if (w->big_icon) DestroyIcon(w->big_icon);
  if (w->small_icon) DestroyIcon(w->small_icon);
  s_->windows.erase(id);
  std::erase_if(s_->queue, [id](const BackendEvent& e) { return e.window == id; });
}

void Win32Backend::SetCaption(WindowId id, std::string_view utf8) {
  Win32Window* w = s_->Find(id);
  if (w == nullptr) return;
  const std::u16string caption = Utf8ToUtf16(utf8);
  SetWindowTextW(w->hwnd, std::wstring(caption.begin(), caption.end()).c_str());
}

void Win32Backend::SetIcon(WindowId id, const Bitmap& icon, const std::vector<std::uint8_t>& mask,
                           const Bitmap& small, const std::vector<std::uint8_t>& small_mask) {
  Win32Window* w = s_->Find(id);
  if (w == nullptr) return;
  HICON big = MakeIcon(icon, mask), little = MakeIcon(small, small_mask);
  if (big) SendMessageW(w->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (little) SendMessageW(w->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(little));
  // The window holds the new icons from here; the old ones can go.
  if (big) std::swap(big, w->big_icon);
  if (little) std::swap(little, w->small_icon);
  if (big && big != w->big_icon) DestroyIcon(big);
  if (little && little != w->small_icon) DestroyIcon(little);
}

void Win32Backend::Show(WindowId id, Point pos) {
  Win32Window* w = s_->Find(id);
  if (w == nullptr) return;
  SetWindowPos(w->hwnd, nullptr, pos.x, pos.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(w->hwnd, SW_SHOW);
  SetForegroundWindow(w->hwnd);
}

void Win32Backend::SetShape(WindowId id, const Region& region) {
  Win32Window* w = s_->Find(id);
  if (w == nullptr) return;
  w->shape = region;
  w->shaped = true;
  // The system owns the region from here on.
  if (HRGN rgn = RegionToHrgn(region, w->scale)) {
    if (!SetWindowRgn(w->hwnd, rgn, TRUE)) DeleteObject(rgn);
  }
}

Point Win32Backend::WindowPosition(WindowId id) {
  Win32Window* w = s_->Find(id);
  RECT r{};
  if (w == nullptr || !GetWindowRect(w->hwnd, &r)) return {};
  return {int(r.left), int(r.top)};
}

void Win32Backend::MoveWindow(WindowId id, Point to) {
  if (Win32Window* w = s_->Find(id)) {
    SetWindowPos(w->hwnd, nullptr, to.x, to.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

Point Win32Backend::PointerPosition() {
  POINT p{};
  ::GetCursorPos(&p);
  return {int(p.x), int(p.y)};
}

WindowId Win32Backend::WindowAt(Point screen) {
  // The system's answer already leaves out what lies outside a window's region.
  HWND hwnd = ::WindowFromPoint(POINT{screen.x, screen.y});
  if (hwnd == nullptr) return 0;
  return s_->IdOf(GetAncestor(hwnd, GA_ROOT));
}

bool Win32Backend::NextEvent(BackendEvent& out) {
  Win32State& s = *s_;
  for (;;) {
    if (!s.queue.empty()) {
      out = s.queue.front();
      s.queue.pop_front();
      return true;
    }
    if (s.moving) return false;
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (msg.message == WM_QUIT) {
      // Someone asked the thread to quit: every window closes.
      for (const auto& [id, w] : s.windows) {
        BackendEvent e;
        e.kind = BackendEvent::Kind::Closed;
        e.window = id;
        s.queue.push_back(e);
      }
      continue;
    }
    // No TranslateMessage: keys are read as virtual keys, and an Alt+letter made into
    // WM_SYSCHAR would only have the system look for a menu and beep.
    DispatchMessageW(&msg);
  }
}

void Win32Backend::WaitFor(std::int64_t ms) {
  if (!s_->queue.empty()) return;
  const DWORD timeout = ms < 0 ? INFINITE : DWORD(std::min<std::int64_t>(ms, INFINITE - 1));
  MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void Win32Backend::AttachAccessibility(AccessibleTree* tree) { s_->accessibility->Attach(tree); }

std::int64_t Win32Backend::NowMs() { return std::int64_t(GetTickCount64()); }

}  // namespace toolkit
