#pragma once
// The real display: top-level windows on an X server through Xlib, with the Shape extension
// for window regions and MIT-SHM for putting frames on the screen when the server is local.
//
// Losing the display ends the program as a failure: the backend says so in one line on
// standard error, reports DisplayLost and goes quiet; should Xlib find the connection dead
// first, the process writes the same line and exits with status 1 at once.
#include <memory>

#include <poll.h>

#include "toolkit/backend.h"

namespace toolkit {

struct X11State;
class AtspiBridge;

class X11Backend final : public DisplayBackend {
 public:
  // Why Open gave no backend.
  enum class OpenError {
    kNone,
    kNoDisplay,    // no connection to the display could be made
    kNoTrueColor,  // the display has no TrueColor visual to show our pixels with
  };
  // Connects to `display_name` (null: $DISPLAY); null when no display can be opened or it
  // offers no TrueColor visual to show our pixels with, and then `why` (if given) says which.
  static std::unique_ptr<X11Backend> Open(const char* display_name, OpenError* why = nullptr);
  ~X11Backend() override;
  X11Backend(const X11Backend&) = delete;
  X11Backend& operator=(const X11Backend&) = delete;

  // Monitors from RandR 1.5, else Xinerama; the work area from a running window manager.
  DesktopLayout Desktop() override;
  // On a dense screen (Xft.dpi, or ORVANE_SCALE) the window is its size times the scale; the
  // density's scale is lowered, down to 1, until the window fits the work area it opens in.
  WindowId CreateWindow(PixelSize size) override;
  PixelSize ScreenSize(WindowId w) override;
  Point FromScreen(WindowId w, Point screen) override;
  void DestroyWindow(WindowId w) override;
  void SetCaption(WindowId w, std::string_view utf8) override;
  void SetIcon(WindowId w, const Bitmap& icon, const std::vector<std::uint8_t>& mask,
               const Bitmap& small, const std::vector<std::uint8_t>& small_mask) override;
  void Show(WindowId w, Point screen_pos) override;
  void SetShape(WindowId w, const Region& region) override;
  WindowPixels Pixels(WindowId w) override;
  void Present(WindowId w, std::span<const PixelRect> areas) override;

  Point PointerPosition() override;
  WindowId WindowAt(Point screen) override;
  // The position last asked for, until the server shows the window there (or a second has
  // passed: the manager placed it elsewhere).
  Point WindowPosition(WindowId w) override;
  void MoveWindow(WindowId w, Point screen_pos) override;
  std::optional<Point> ReleasedAt(WindowId w, int button) override;
  // With a window manager that offers _NET_WM_MOVERESIZE, or under a Wayland compositor, the
  // manager moves the window (and a PointerLeave follows, since the release goes to the
  // manager); one that has not taken the move a moment later, and where there is no manager,
  // the backend grabs the pointer and reports it. Either way BeginMove returns at once, and
  // the program's own loop goes on ticking (no need of `pump`).
  MoveCarried BeginMove(WindowId w, const MoveStart& start, const std::function<void()>& pump) override;

  bool NextEvent(BackendEvent& out) override;
  // A negative `ms` waits without limit.
  void WaitFor(std::int64_t ms) override;
  std::int64_t NowMs() override;
  // Screen readers reach the tree through AT-SPI (x11_accessibility.cpp).
  void AttachAccessibility(AccessibleTree* tree) override;

 private:
  explicit X11Backend(std::unique_ptr<X11State> state);
  // The connection is dead when the server's end of the socket has hung up; checked before
  // any Xlib call that would read, so the loss is reported as Closed rather than found by Xlib.
  bool ConnectionLost();

  // The bridge's descriptors in the wait, and its turn after it.
  int AccessibilityWait(pollfd* fds, int& timeout_ms);
  void AccessibilityRun(const pollfd* fds, int count);
  void StartAccessibility();

  std::unique_ptr<X11State> s_;
  AccessibleTree* accessible_tree_ = nullptr;  // attached, its bridge not started yet
  std::unique_ptr<AtspiBridge> atspi_;  // gone before the connection it asks about
};

}  // namespace toolkit
