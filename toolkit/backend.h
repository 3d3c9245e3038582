#pragma once
// The display backend: everything the toolkit needs from a window system, on one screen.
// The toolkit composes each top-level window into a Bitmap and hands it over; the backend
// shows it, reports input, and keeps the time. Backends: headless (tests, snapshots), X11 and
// Win32; the real ones a platform offers are its list (backends/backend_list.h), tried in
// order at start-up.
//
// On a dense screen a backend shows each of the window's pixels as an N x N block of the
// screen's (display_scale.h). The toolkit knows nothing of it: window sizes, regions, pixels
// and the pointer in events are the window's own; screen positions (the window's, the
// pointer's, a move) are the screen's, so a drag follows the pointer exactly.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "toolkit/bitmap.h"
#include "toolkit/geometry.h"
#include "toolkit/input.h"
#include "toolkit/placement.h"
#include "toolkit/region.h"

// <windows.h> defines CreateWindow as a macro. Windows files include it after the program's own
// headers (and take back the macros that rename ours); this stops the other order, which would
// rewrite the names below.
#if defined(CreateWindow)
#error "<windows.h> is included before this header: include the program's headers first"
#endif

namespace toolkit {

class AccessibleTree;
using WindowId = std::uint32_t;  // a top-level window of ours; 0 is none

struct BackendEvent {
  enum class Kind {
    PointerMove,    // x, y; buttons held in `buttons`
    ButtonDown,     // x, y, button
    ButtonUp,       // x, y, button
    PointerLeave,   // the pointer left the window (or a window manager took it for a move)
    MoveFollow,     // during a move: the pointer is at `screen`; the window follows its travel
    MoveEnd,        // the move's button is up, the pointer at `screen`; `placed`: the manager
                    // has put the window where the move ended, there is nothing left to place
    KeyDown,        // key, modifiers
    Expose,         // area needs repainting
    Closed,         // the window was closed from outside (its manager's close request)
    DisplayLost,    // the display itself is gone: no window of the backend exists any more
  };
  Kind kind = Kind::PointerMove;
  WindowId window = 0;
  int x = 0, y = 0;      // pointer in the window's own pixels
  Point screen;          // the pointer on the screen (presses, moves), where the backend knows it
  bool placed = false;   // MoveEnd
  int button = 0;        // MouseButton
  int buttons = 0;       // MouseButton bits held during a move
  unsigned modifiers = 0;
  std::uint32_t key = 0;
  PixelRect area;
};

// A window's pixels on our side of the display, 0x00RRGGBB in rows of `stride` pixels: the
// toolkit composes the window straight into them, and Present shows parts of them.
struct WindowPixels {
  Pixel* data = nullptr;
  int width = 0;
  int height = 0;
  std::size_t stride = 0;
  PixelRect Bounds() const { return {0, 0, width, height}; }
  Pixel* Row(int y) const { return data + std::size_t(y) * stride; }
  Pixel At(int x, int y) const { return Row(y)[x]; }
};

// A move of a window by the pointer as the toolkit holds it (window_move.h): the button that
// began it, where on the screen it was pressed, and where the window was then. The window
// goes by the pointer's travel from the press, whoever carries the move.
struct MoveStart {
  int button = 0;  // MouseButton
  Point press;     // screen pixels
  Point window;    // the window's top-left at the press, screen pixels
};

// How a backend carries a move it was handed.
enum class MoveCarried {
  kByEvents,  // MoveFollow (for a move the toolkit places) and one MoveEnd follow as events
  kEnded,     // over when BeginMove returns (a system's modal move loop placed the window)
};

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;

  // The screen, its monitors and the work area, read afresh at each call.
  virtual DesktopLayout Desktop() = 0;
  // A borderless top-level window of `size` pixels of its own, not yet shown.
  virtual WindowId CreateWindow(PixelSize size) = 0;
  // What the window takes up on the screen, in screen pixels: its size, blown up.
  virtual PixelSize ScreenSize(WindowId w) = 0;
  // Where a point of the screen lies in the window's own pixels (outside it too).
  virtual Point FromScreen(WindowId w, Point screen) = 0;
  virtual void DestroyWindow(WindowId w) = 0;
  virtual void SetCaption(WindowId w, std::string_view utf8) = 0;
  // The window's icon at full size and reduced; pixels 0x00RRGGBB with a 0/255 mask each.
  virtual void SetIcon(WindowId w, const Bitmap& icon, const std::vector<std::uint8_t>& mask,
                       const Bitmap& small, const std::vector<std::uint8_t>& small_mask) = 0;
  // `screen_pos` is the top-left's place on the screen, in screen pixels.
  virtual void Show(WindowId w, Point screen_pos) = 0;
  // Pixels outside the region are not part of the window (they show what lies behind).
  virtual void SetShape(WindowId w, const Region& region) = 0;
  // Where to compose the window: its whole size, at the window's own pixels, keeping what was
  // composed into it. Valid until the window is destroyed or moves to a screen of another
  // density: asked for again for each paint. Empty (no data) when the display can hold no
  // pixels for it.
  virtual WindowPixels Pixels(WindowId w) = 0;
  // Puts `areas` of the window's pixels on the display before returning.
  virtual void Present(WindowId w, std::span<const PixelRect> areas) = 0;

  // Where the window's top-left is on the screen, or where it was last asked to be while the
  // window system has not yet put it there (a window manager applies a move a little later).
  virtual Point WindowPosition(WindowId w) = 0;
  virtual Point PointerPosition() = 0;        // screen pixels
  virtual WindowId WindowAt(Point screen) = 0;  // 0 when the point is over no window of ours
  // Moves. The toolkit holds the move and its rule (window_move.h); a backend only says when
  // the button is up and how the window is moved.
  //
  // Places the window itself (not a frame a manager put around it) at `screen_pos`.
  virtual void MoveWindow(WindowId w, Point screen_pos) = 0;
  // Where the pointer was when `button` came up, if it is up already (its release waits in
  // the queue behind the press that began the move, which then is over before it starts);
  // nothing while the button is held.
  virtual std::optional<Point> ReleasedAt(WindowId w, int button) = 0;
  // Starts carrying a move with `start.button` held: the window manager's move, or one of
  // the backend's own that reports the pointer as MoveFollow. Either way it ends with one
  // MoveEnd when the button comes up, however the backend learns it. The toolkit's timers and
  // paints keep running meanwhile: a backend whose move returns at once (kByEvents) has
  // nothing to do for it; one whose move holds the thread until it is over (a system's modal
  // move loop, kEnded) calls `pump` at a short interval from inside it, and rethrows from
  // BeginMove whatever `pump` threw once the move has ended.
  virtual MoveCarried BeginMove(WindowId w, const MoveStart& start, const std::function<void()>& pump) = 0;

  // The next pending event, without waiting; false when none is pending.
  virtual bool NextEvent(BackendEvent& out) = 0;
  // Blocks until an event may be pending or `ms` milliseconds have passed.
  virtual void WaitFor(std::int64_t ms) = 0;
  // Monotonic milliseconds.
  virtual std::int64_t NowMs() = 0;

  // The application's accessible tree (toolkit/accessible.h), to bridge to the platform's
  // screen readers; null when the application goes. A backend without a bridge ignores it.
  virtual void AttachAccessibility(AccessibleTree* tree) { (void)tree; }
};

}  // namespace toolkit
