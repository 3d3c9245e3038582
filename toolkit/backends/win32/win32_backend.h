#pragma once
// The real Windows display: one popup window per form, shown in the taskbar, presenting the
// toolkit's frames from a DIB section with GDI, shaped by SetWindowRgn. No <windows.h> here.
//
// A left-button move is the system's own modal loop (the drag of a caption). The loop
// dispatches no messages of ours, so while it runs the backend calls BeginMove's pump at a
// short interval; the toolkit runs its due timers and paints there, and the status keeps
// ticking while the window is dragged. Other moves are the backend's own, in the program's
// loop (win32_move.cpp says which).
#include <functional>
#include <memory>

#include "toolkit/backend.h"

namespace toolkit {

struct Win32State;

class Win32Backend final : public DisplayBackend {
 public:
  // Null when the window class cannot be registered.
  static std::unique_ptr<Win32Backend> Open();
  ~Win32Backend() override;
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;

  DesktopLayout Desktop() override;
  // On a dense monitor the window is its size times the monitor's scale (ORVANE_SCALE, if it
  // names one, on every monitor); moved to a monitor of another density, it is scaled again.
  WindowId CreateWindow(PixelSize size) override;
  PixelSize ScreenSize(WindowId w) override;
  Point FromScreen(WindowId w, Point screen) override;
  void DestroyWindow(WindowId w) override;
  void SetCaption(WindowId w, std::string_view utf8) override;
  void SetIcon(WindowId w, const Bitmap& icon, const std::vector<std::uint8_t>& mask,
               const Bitmap& small, const std::vector<std::uint8_t>& small_mask) override;
  // A window asked for at the centre of the screen lands at the centre of the primary
  // monitor's work area (clear of the taskbar); any other position moves by the same amount.
  void Show(WindowId w, Point screen_pos) override;
  void SetShape(WindowId w, const Region& region) override;
  WindowPixels Pixels(WindowId w) override;
  void Present(WindowId w, std::span<const PixelRect> areas) override;

  Point WindowPosition(WindowId w) override;
  Point PointerPosition() override;
  WindowId WindowAt(Point screen) override;
  void MoveWindow(WindowId w, Point screen_pos) override;
  // Nothing: BeginMove itself moves the window for a drag already over.
  std::optional<Point> ReleasedAt(WindowId, int) override { return std::nullopt; }
  // Moves the window by the pointer's travel from the press of `button` to its release. A drag
  // already over moves it at once; a move of our own returns at once and goes on as messages;
  // the system's (ReleaseCapture, then WM_NCLBUTTONDOWN with HTCAPTION) returns when the move
  // is over, having called `pump` every kMoveTickMs meanwhile. Whatever `pump` throws ends it.
  // The toolkit has no part in any of them (kEnded).
  MoveCarried BeginMove(WindowId w, const MoveStart& start, const std::function<void()>& pump) override;

  bool NextEvent(BackendEvent& out) override;
  // A negative `ms` waits without limit.
  void WaitFor(std::int64_t ms) override;
  std::int64_t NowMs() override;
  // Bridged to MSAA: each window answers screen readers from the tree (win32_accessibility.h).
  void AttachAccessibility(AccessibleTree* tree) override;

 private:
  explicit Win32Backend(std::unique_ptr<Win32State> state);
  std::unique_ptr<Win32State> s_;
};

}  // namespace toolkit
