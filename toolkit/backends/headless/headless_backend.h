#pragma once
// An in-memory display: a screen of a given size, our windows on it, a pointer and a keyboard
// that tests drive, and a clock that tests advance. Nothing sleeps on the virtual clock: a wait
// moves the clock forward instead. The real clock serves tools that want live figures.
// A scale above 1 makes it a dense screen: each window pixel is shown as a block of the
// screen's, as the real backends show it (screen positions in screen pixels).
// A move is carried as events (the pointer's motion as MoveFollow, the release as MoveEnd),
// as the X11 backend carries its own; in the modal-move mode it holds the thread instead, as
// a system's move loop does, placing the window itself and calling the pump meanwhile.
#include <functional>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "toolkit/accessible.h"
#include "toolkit/backend.h"

namespace toolkit {

class HeadlessBackend : public DisplayBackend, private AccessibleListener {
 public:
  enum class Clock { Virtual, Real };
  // `scale` from 1 to kMaxScale (display_scale.h); outside that it is taken as the nearest.
  explicit HeadlessBackend(PixelSize screen = {1024, 768}, Clock clock = Clock::Virtual, int scale = 1);
  int Scale() const { return scale_; }

  // DisplayBackend
  DesktopLayout Desktop() override { return desk_; }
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
  Point WindowPosition(WindowId w) override;
  Point PointerPosition() override { return pointer_; }
  WindowId WindowAt(Point screen) override;
  void MoveWindow(WindowId w, Point screen_pos) override;
  std::optional<Point> ReleasedAt(WindowId w, int button) override;
  MoveCarried BeginMove(WindowId w, const MoveStart& start, const std::function<void()>& pump) override;
  bool NextEvent(BackendEvent& out) override;
  void WaitFor(std::int64_t ms) override;
  std::int64_t NowMs() override;
  void AttachAccessibility(AccessibleTree* tree) override;

  // Driving it, as a user would.
  void AdvanceTime(std::int64_t ms) { virtual_now_ += ms; }
  void MovePointer(Point screen);
  void PressButton(int button);
  void ReleaseButton(int button);
  void PressKey(std::uint32_t key, unsigned modifiers = 0);
  // The monitors (primary first) and the window manager's work area the screen reports.
  void SetMonitors(std::vector<PixelRect> monitors) { desk_.monitors = std::move(monitors); }
  void SetWorkArea(std::optional<PixelRect> area) { desk_.work_area = area; }
  // Another program's window lies above ours over `area` (screen pixels); empty removes it.
  void SetForeignWindow(const PixelRect& area) { foreign_ = area; }
  // A screen reader starts or stops listening: only while one listens are changes recorded.
  void SetAccessibilityListening(bool on);
  // From now on a move holds the thread until its button is up: each turn `user` acts (moves
  // the pointer, lets go, presses keys), the window follows the pointer's travel, and the pump
  // runs. An empty function goes back to moves carried by events.
  void SetModalMove(std::function<void()> user) { modal_user_ = std::move(user); }
  // The display goes away.
  void CloseDisplay();
  void Expose(WindowId w);

  // Reading it back.
  struct WindowState {
    PixelSize size;  // its own pixels; on the screen it takes up the size times the scale
    Point position;
    bool shown = false;
    std::string caption;
    std::optional<Region> shape;
    Bitmap pixels;  // what the toolkit composed, at the window's own size
    Bitmap screen_pixels;  // what the screen shows of it: the presented areas, blown up by the scale
    Bitmap icon, small_icon;
    int presents = 0;
    int presented_areas = 0;
    int moves_begun = 0;
    int pumps_in_moves = 0;  // pump calls from inside modal moves
  };
  const WindowState& Window(WindowId w) const { return windows_.at(w); }
  WindowId LastWindow() const { return last_id_; }
  // How often the loop asked for an event: one DoEvents with nothing to do asks once.
  int Polls() const { return polls_; }
  // The accessible tree as a screen reader reads it now (empty without an application), and
  // the changes recorded while one listened, oldest first.
  std::vector<AccessibleNode> AccessibleRows() const;
  const std::vector<AccessibleEvent>& AccessibleEvents() const { return accessible_events_; }
  void ClearAccessibleEvents() { accessible_events_.clear(); }
  // The screen as a user sees it: the desktop colour, the presented pixels of our shown
  // windows within their shapes, the foreign window on top.
  Bitmap Screen() const;
  static constexpr Pixel kDesktop = 0x3A6EA5;
  static constexpr Pixel kForeign = 0xC0C0C0;
  // Writes a window's presented pixels as PNG (at the screen's scale), transparent outside its
  // shape; false on failure.
  bool WriteWindowPng(WindowId w, const std::string& path) const;

 private:
  WindowId Under(Point screen) const;
  Point Local(WindowId w, Point screen) const;
  void Post(BackendEvent ev) { queue_.push_back(ev); }
  void AccessibleChanged(const AccessibleEvent& event) override { accessible_events_.push_back(event); }

  DesktopLayout desk_;
  Clock clock_;
  int scale_ = 1;
  std::int64_t virtual_now_ = 0;
  std::map<WindowId, WindowState> windows_;
  std::deque<BackendEvent> queue_;
  WindowId last_id_ = 0;
  int polls_ = 0;
  Point pointer_{0, 0};
  int buttons_ = 0;
  WindowId grab_ = 0;      // window that received the press the held buttons belong to
  WindowId hovered_ = 0;
  PixelRect foreign_;
  struct Move {
    WindowId window;
    int button;
  };
  std::optional<Move> move_;
  AccessibleTree* accessible_ = nullptr;
  bool accessible_listening_ = false;
  std::vector<AccessibleEvent> accessible_events_;
  std::function<void()> modal_user_;
};

// RGBA; pixels outside `shape` (when given) have alpha 0, the rest 255. The image may be the
// shape's pixels blown up by `shape_scale`.
bool WritePng(const Bitmap& image, const std::string& path, const Region* shape = nullptr,
              int shape_scale = 1);

}  // namespace toolkit
