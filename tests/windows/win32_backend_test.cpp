// The Win32 backend against the real window system (run under Wine with a display): the
// window's region, the messages that become the toolkit's events, and presented pixels.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "toolkit/backends/win32/win32_backend.h"
#include "toolkit/region.h"

#include <windows.h>
// The backend's member, not the system's macro.
#undef CreateWindow

namespace {

using toolkit::BackendEvent;
using Kind = toolkit::BackendEvent::Kind;

// A callback the system calls takes its calling convention (stdcall on 32-bit), which a
// lambda cannot be given.
BOOL CALLBACK KeepIfForm(HWND h, LPARAM out) {
  wchar_t name[32] = {};
  GetClassNameW(h, name, 32);
  if (std::wstring_view(name) == L"OrvaneForm") *reinterpret_cast<HWND*>(out) = h;
  return TRUE;
}

// The system window of the backend's newest window: the last of this thread's windows.
HWND NewestWindow() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), KeepIfForm, reinterpret_cast<LPARAM>(&found));
  return found;
}

class Win32BackendTest : public testing::Test {
 protected:
  void SetUp() override {
    backend_ = toolkit::Win32Backend::Open();
    ASSERT_NE(backend_, nullptr);
    window_ = backend_->CreateWindow({381, 297});
    ASSERT_NE(window_, 0u);
    hwnd_ = NewestWindow();
    ASSERT_NE(hwnd_, nullptr);
  }
  void TearDown() override {
    if (backend_ && window_) backend_->DestroyWindow(window_);
  }
  // The first event the backend makes of what is pending.
  std::optional<BackendEvent> Next() {
    BackendEvent e;
    if (backend_->NextEvent(e)) return e;
    return std::nullopt;
  }

  std::unique_ptr<toolkit::Win32Backend> backend_;
  toolkit::WindowId window_ = 0;
  HWND hwnd_ = nullptr;
};

TEST_F(Win32BackendTest, TheWindowsRegionIsExactlyTheToolkitsRegion) {
  const toolkit::Region region = toolkit::Region::RoundRect(0, 0, 381, 297, 9, 9);
  backend_->SetShape(window_, region);
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(hwnd_, shape), ERROR);
  int mismatches = 0;
  for (int y = -1; y <= 297; ++y) {
    for (int x = -1; x <= 381; ++x) {
      if ((PtInRegion(shape, x, y) != 0) != region.Contains(x, y) && ++mismatches <= 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
    }
  }
  EXPECT_EQ(mismatches, 0);
  DeleteObject(shape);
}

TEST_F(Win32BackendTest, MessagesBecomeTheToolkitsEvents) {
  struct Case {
    const char* what;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    Kind kind;
    int x, y, button;
    std::uint32_t key;
    unsigned modifiers;
  } const cases[] = {
      {"move", WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 20), Kind::PointerMove, 10, 20, 0, 0, 0},
      {"left down", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6), Kind::ButtonDown, 5, 6, toolkit::kLeftButton, 0, 0},
      {"left up", WM_LBUTTONUP, 0, MAKELPARAM(5, 6), Kind::ButtonUp, 5, 6, toolkit::kLeftButton, 0, 0},
      {"right down", WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(7, 8), Kind::ButtonDown, 7, 8, toolkit::kRightButton, 0, 0},
      {"right up left of the window", WM_RBUTTONUP, 0, MAKELPARAM(-3, 8), Kind::ButtonUp, -3, 8, toolkit::kRightButton, 0, 0},
      {"middle down", WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(1, 2), Kind::ButtonDown, 1, 2, toolkit::kMiddleButton, 0, 0},
      {"middle up", WM_MBUTTONUP, 0, MAKELPARAM(1, 2), Kind::ButtonUp, 1, 2, toolkit::kMiddleButton, 0, 0},
      // Alt+X as the system sends it: WM_SYSKEYDOWN with the context bit 29.
      {"alt+x", WM_SYSKEYDOWN, 'X', LPARAM(1) << 29 | 1, Kind::KeyDown, 0, 0, 0, 'x', toolkit::kAlt},
      {"tab", WM_KEYDOWN, VK_TAB, 1, Kind::KeyDown, 0, 0, 0, toolkit::kKeyTab, 0},
      {"close", WM_CLOSE, 0, 0, Kind::Closed, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(PostMessageW(hwnd_, c.message, c.wparam, c.lparam));
    std::optional<BackendEvent> e = Next();
    // Whatever the system itself sent the new window first (paints, the pointer leaving).
    while (e && (e->kind == Kind::Expose || e->kind == Kind::PointerLeave)) e = Next();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->kind, c.kind);
    EXPECT_EQ(e->window, window_);
    if (c.kind == Kind::KeyDown) {
      EXPECT_EQ(e->key, c.key);
      EXPECT_EQ(e->modifiers & toolkit::kAlt, c.modifiers & toolkit::kAlt);
    } else if (c.kind != Kind::Closed) {
      EXPECT_EQ(e->x, c.x);
      EXPECT_EQ(e->y, c.y);
      EXPECT_EQ(e->button, c.button);
    }
  }
  // A lone Shift is no key, a held key's repeats (the previous-state bit 30 set) are no
  // presses of their own, and the release of Alt reaches no menu: nothing comes of them.
  PostMessageW(hwnd_, WM_KEYDOWN, VK_SHIFT, 1);
  PostMessageW(hwnd_, WM_SYSKEYDOWN, 'X', LPARAM(1) << 30 | LPARAM(1) << 29 | 1);
  PostMessageW(hwnd_, WM_KEYDOWN, VK_TAB, LPARAM(1) << 30 | 1);
  PostMessageW(hwnd_, WM_SYSKEYUP, VK_MENU, LPARAM(1) << 29 | LPARAM(3) << 30 | 1);
  std::optional<BackendEvent> e = Next();
  while (e && (e->kind == Kind::Expose || e->kind == Kind::PointerLeave)) e = Next();
  EXPECT_FALSE(e.has_value()) << int(e ? e->kind : Kind::PointerMove);
  EXPECT_TRUE(IsWindow(hwnd_)) << "closing is the toolkit's to do";
}

TEST_F(Win32BackendTest, PresentedPixelsReachTheWindowInTheToolkitsColours) {
  backend_->Show(window_, {0, 0});
  const toolkit::WindowPixels pixels = backend_->Pixels(window_);
  ASSERT_NE(pixels.data, nullptr);
  ASSERT_EQ(pixels.width, 381);
  ASSERT_EQ(pixels.height, 297);
  const auto fill = [&](toolkit::PixelRect r, toolkit::Pixel p) {
    for (int y = r.y; y < r.Bottom(); ++y)
      for (int x = r.x; x < r.Right(); ++x) pixels.Row(y)[x] = p;
  };
  fill(pixels.Bounds(), 0xF4F4F4);
  fill({10, 10, 20, 20}, 0x123456);
  fill({100, 50, 5, 5}, 0xFF0000);
  const toolkit::PixelRect areas[] = {{0, 0, 200, 100}, {150, 150, 231, 147}};
  backend_->Present(window_, areas);
  HDC dc = GetDC(hwnd_);
  ASSERT_NE(dc, nullptr);
  struct Case {
    int x, y;
    COLORREF bgr;
  } const cases[] = {{15, 15, 0x563412}, {102, 52, 0x0000FF}, {200, 200, 0xF4F4F4}, {29, 29, 0x563412}, {30, 30, 0xF4F4F4}};
  for (const Case& c : cases) EXPECT_EQ(GetPixel(dc, c.x, c.y), c.bgr) << c.x << "," << c.y;
  ReleaseDC(hwnd_, dc);
}

// Moved to a monitor of another density, the window takes whole blocks at the new scale: its
// size (also the one it answers the system with beforehand), its place as the system suggests,
// the region, the pixels already composed and the pointer's positions, and back again.
TEST_F(Win32BackendTest, AChangeOfDensityRescalesSizeRegionPixelsAndPointer) {
  const toolkit::Region region = toolkit::Region::RoundRect(0, 0, 381, 297, 9, 9);
  backend_->SetShape(window_, region);
  backend_->Show(window_, {0, 0});
  ASSERT_EQ(backend_->ScreenSize(window_), (toolkit::PixelSize{381, 297})) << "the tests run at 96 dpi";
  toolkit::WindowPixels pixels = backend_->Pixels(window_);
  ASSERT_NE(pixels.data, nullptr);
  for (int y = 0; y < 297; ++y)
    for (int x = 0; x < 381; ++x) pixels.Row(y)[x] = (x >= 10 && x < 30 && y >= 10 && y < 30) ? 0x123456 : 0xF4F4F4;
  const toolkit::PixelRect all[] = {pixels.Bounds()};
  backend_->Present(window_, all);

  const struct {
    unsigned dpi;
    int scale;
    POINT at;
  } steps[] = {{192, 2, {40, 30}},
               {144, 1, {20, 10}},
               // 3x (1143 x 891) would not fit the test screen's 1024 x 768: the largest scale
               // that does is taken.
               {288, 2, {5, 6}}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.dpi);
    const int n = step.scale;
    SIZE asked{};
    EXPECT_TRUE(SendMessageW(hwnd_, WM_GETDPISCALEDSIZE, MAKEWPARAM(step.dpi, step.dpi), reinterpret_cast<LPARAM>(&asked)));
    EXPECT_EQ(asked.cx, 381 * n);
    EXPECT_EQ(asked.cy, 297 * n);
    RECT suggested{step.at.x, step.at.y, step.at.x + asked.cx, step.at.y + asked.cy};
    SendMessageW(hwnd_, WM_DPICHANGED, MAKEWPARAM(step.dpi, step.dpi), reinterpret_cast<LPARAM>(&suggested));

    RECT r{};
    ASSERT_TRUE(GetWindowRect(hwnd_, &r));
    EXPECT_EQ(r.left, step.at.x);
    EXPECT_EQ(r.top, step.at.y);
    EXPECT_EQ(r.right - r.left, 381 * n);
    EXPECT_EQ(r.bottom - r.top, 297 * n);
    EXPECT_EQ(backend_->ScreenSize(window_), (toolkit::PixelSize{381 * n, 297 * n}));

    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(hwnd_, shape), ERROR);
    for (const auto& [x, y] : {std::pair{190, 150}, {380, 5}, {0, 296}, {4, 4}}) {
      for (const auto& [dx, dy] : {std::pair{0, 0}, {n - 1, n - 1}}) {
        EXPECT_EQ(PtInRegion(shape, x * n + dx, y * n + dy) != 0, region.Contains(x, y)) << x << "," << y;
      }
    }
    DeleteObject(shape);

    // What was composed stays the toolkit's to see, and shows blown up.
    pixels = backend_->Pixels(window_);
    ASSERT_EQ(pixels.width, 381);
    EXPECT_EQ(pixels.At(15, 15), 0x123456u);
    EXPECT_EQ(pixels.At(30, 30), 0xF4F4F4u);
    UpdateWindow(hwnd_);
    HDC dc = GetDC(hwnd_);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetPixel(dc, 10 * n, 10 * n), COLORREF(0x563412));
    EXPECT_EQ(GetPixel(dc, 30 * n - 1, 30 * n - 1), COLORREF(0x563412));
    EXPECT_EQ(GetPixel(dc, 30 * n, 30 * n), COLORREF(0xF4F4F4));
    ReleaseDC(hwnd_, dc);

    // The pointer's positions come in the window's own pixels, the block's last one too.
    while (Next()) {}
    ASSERT_TRUE(PostMessageW(hwnd_, WM_MOUSEMOVE, 0, MAKELPARAM(10 * n + n - 1, 20 * n)));
    std::optional<BackendEvent> e = Next();
    while (e && (e->kind == Kind::Expose || e->kind == Kind::PointerLeave)) e = Next();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->x, 10);
    EXPECT_EQ(e->y, 20);
  }
}

// A change of the monitors that leaves the window on none brings it back where it opened,
// centred on the primary monitor's work area; a window still on a monitor stays put.
TEST_F(Win32BackendTest, ADisplayChangeBringsBackAWindowLeftOnNoMonitor) {
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  const int centre_x = int(work.left) + (int(work.right - work.left) - 381) / 2;
  const int centre_y = int(work.top) + (int(work.bottom - work.top) - 297) / 2;
  struct Case {
    const char* what;
    int x, y;              // where the window is when the display changes
    int want_x, want_y;
  } const cases[] = {
      {"beyond the right and bottom", 30000, 30000, centre_x, centre_y},
      {"left of and above the desktop", -5000, -5000, centre_x, centre_y},
      {"on the primary monitor", 10, 20, 10, 20},
      {"half off the monitor", -100, 20, -100, 20},
  };
  ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(SetWindowPos(hwnd_, nullptr, c.x, c.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    SendMessageW(hwnd_, WM_DISPLAYCHANGE, 24, MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
    RECT r{};
    ASSERT_TRUE(GetWindowRect(hwnd_, &r));
    EXPECT_EQ(r.left, c.want_x);
    EXPECT_EQ(r.top, c.want_y);
  }
}

}  // namespace
