/*
 * Simulates a window system in memory. The driving calls (MovePointer, PressButton, ReleaseButton,
 * PressKey) update the pointer and button state at once and queue an event, which the toolkit
 * takes later through NextEvent, so the state can run ahead of what the toolkit has seen. In the
 * other direction the toolkit composes into a window's `pixels`, and Present blows the given areas
 * up into `screen_pixels`, which Screen and WriteWindowPng read. Window ids grow with creation,
 * and that order doubles as the stacking order for hit tests and drawing.
 */
#include "toolkit/backends/headless/headless_backend.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include "toolkit/backends/display_scale.h"
#include "toolkit/backends/scaled_pixels.h"

namespace toolkit {
namespace {

BackendEvent MakeEvent(BackendEvent::Kind kind, WindowId w, Point at = {}, int button = 0, int buttons = 0,
                       Point screen = {}) {
  BackendEvent ev;
  ev.screen = screen;
  ev.kind = kind;
  ev.window = w;
  ev.x = at.x;
  ev.y = at.y;
  ev.button = button;
  ev.buttons = buttons;
  return ev;
}

}  // namespace

HeadlessBackend::HeadlessBackend(PixelSize screen, Clock clock, int scale)
    : clock_(clock), scale_(std::clamp(scale, 1, kMaxScale)) {
  desk_.screen = screen;
}

WindowId HeadlessBackend::CreateWindow(PixelSize size) {
  WindowState s;
  s.size = size;
  s.pixels = Bitmap(size.width, size.height);
  s.screen_pixels = Bitmap(size.width * scale_, size.height * scale_);
  // Ids start at 1, which keeps 0 free to mean no window, and are not reused after a window is
  // destroyed.
  windows_[++last_id_] = std::move(s);
  return last_id_;
}

PixelSize HeadlessBackend::ScreenSize(WindowId w) { return ScaledUp(windows_.at(w).size, scale_); }

Point HeadlessBackend::FromScreen(WindowId w, Point screen) { return Local(w, screen); }

Point HeadlessBackend::Local(WindowId w, Point screen) const {
  const Point at = windows_.at(w).position;
  // The offset is taken in screen pixels and only then scaled down. At scale 2, with the window at
  // (100, 50), the screen point (108, 54) is 8, 4 away and becomes (4, 2).
  return ScaledDown({screen.x - at.x, screen.y - at.y}, scale_);
}

void HeadlessBackend::DestroyWindow(WindowId w) { windows_.erase(w); }

void HeadlessBackend::SetCaption(WindowId w, std::string_view utf8) { windows_.at(w).caption = utf8; }

void HeadlessBackend::SetIcon(WindowId w, const Bitmap& icon, const std::vector<std::uint8_t>&,
                              const Bitmap& small, const std::vector<std::uint8_t>&) {
  windows_.at(w).icon = icon;
  windows_.at(w).small_icon = small;
}

void HeadlessBackend::Show(WindowId w, Point screen_pos) {
  auto& s = windows_.at(w);
  s.position = screen_pos;
  s.shown = true;
  // The expose covers the whole window: `screen_pixels` changes only in Present, so a shown window
  // needs a paint to get its picture there.
  Expose(w);
}

void HeadlessBackend::SetShape(WindowId w, const Region& region) { windows_.at(w).shape = region; }

WindowPixels HeadlessBackend::Pixels(WindowId w) {
  Bitmap& b = windows_.at(w).pixels;
  // Points straight into the map entry's bitmap. Map entries stay put when other windows come and
  // go, so the pointer holds until this window is destroyed.
  return {b.pixels.data(), b.width, b.height, std::size_t(b.width)};
}

void HeadlessBackend::Present(WindowId w, std::span<const PixelRect> areas) {
  auto& s = windows_.at(w);
  ++s.presents;
  s.presented_areas += int(areas.size());
  const WindowPixels from = Pixels(w);
  // Areas are in the window's own pixels; clipping them to its bounds keeps the scaled copy inside
  // `screen_pixels`.
  for (const PixelRect& area : areas)
    BlowUp(from, area.Intersect(s.pixels.Bounds()), scale_, s.screen_pixels.pixels.data(), std::size_t(s.screen_pixels.width));
}

Point HeadlessBackend::WindowPosition(WindowId w) { return windows_.at(w).position; }

WindowId HeadlessBackend::Under(Point p) const {
  if (foreign_.Contains(p)) return 0;
  // Later windows lie above earlier ones.
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    const WindowState& s = it->second;
    if (!s.shown) continue;
    const Point local = ScaledDown({p.x - s.position.x, p.y - s.position.y}, scale_);
    if (!PixelRect{0, 0, s.size.width, s.size.height}.Contains(local)) continue;
    // The shape is in the window's own pixels. A point it leaves out falls through to the next
    // window below.
    if (s.shape && !s.shape->Contains(local.x, local.y)) continue;
    return it->first;
  }
  return 0;
}

WindowId HeadlessBackend::WindowAt(Point screen) { return Under(screen); }

void HeadlessBackend::MoveWindow(WindowId w, Point screen_pos) { windows_.at(w).position = screen_pos; }

std::optional<Point> HeadlessBackend::ReleasedAt(WindowId w, int button) {
  if (buttons_ & button) return std::nullopt;
  // The button state changes at the release, but its event may still be queued. That event holds
  // where the button came up, while the pointer may have moved on since; without one, the current
  // position is the answer.
  for (const BackendEvent& ev : queue_)
    if (ev.kind == BackendEvent::Kind::ButtonUp && ev.window == w && ev.button == button) return ev.screen;
  return pointer_;
}

MoveCarried HeadlessBackend::BeginMove(WindowId w, const MoveStart& start, const std::function<void()>& pump) {
  ++windows_.at(w).moves_begun;
  if (!modal_user_) {
    move_ = Move{w, start.button};
    // Motion between the press and this call was queued before `move_` was set, so one MoveFollow
    // brings the window up to the pointer.
    if (pointer_ != start.press) Post(MakeEvent(BackendEvent::Kind::MoveFollow, w, {}, 0, 0, pointer_));
    return MoveCarried::kByEvents;
  }
  // The system's loop: it follows the pointer until the button is up, however long the
  // program's own handlers run from the pump, and ends the move before anything the pump
  // threw goes on up.
  std::exception_ptr thrown;
  for (int turn = 0; turn < 10'000 && (buttons_ & start.button) && windows_.count(w); ++turn) {
    modal_user_();
    // The user function or the pump may destroy the window, so its presence is checked before each
    // use.
    if (!windows_.count(w)) break;
    // Computed from the press, not added turn by turn, so nothing accumulates. Window at (200,
    // 100), press at (210, 110), pointer at (250, 115): the window goes to (240, 105).
    windows_.at(w).position = {start.window.x + pointer_.x - start.press.x, start.window.y + pointer_.y - start.press.y};
    // Tested after placing, so the position at the release still counts.
    if (!(buttons_ & start.button)) break;
    ++windows_.at(w).pumps_in_moves;
    try {
      pump();
    } catch (...) {
      thrown = std::current_exception();
      break;
    }
  }
  if (thrown) std::rethrow_exception(thrown);
  return MoveCarried::kEnded;
}

void HeadlessBackend::MovePointer(Point screen) {
  pointer_ = screen;
  if (move_) {
    Post(MakeEvent(BackendEvent::Kind::MoveFollow, move_->window, {}, 0, 0, screen));
    return;
  }
  // While buttons are held, the window that took the press keeps getting the pointer.
  const WindowId target = grab_ ? grab_ : Under(screen);
  // The hovered window may have been destroyed since; then nobody is left to tell.
  if (hovered_ && hovered_ != target && windows_.count(hovered_))
    Post(MakeEvent(BackendEvent::Kind::PointerLeave, hovered_));
  hovered_ = target;
  if (!target) return;
  Post(MakeEvent(BackendEvent::Kind::PointerMove, target, Local(target, screen), 0, buttons_, screen));
}

void HeadlessBackend::PressButton(int button) {
  // Only the first button down picks the window. A press over none leaves `grab_` at 0, and
  // further presses go nowhere until every button is up.
  if (buttons_ == 0) grab_ = Under(pointer_);
  buttons_ |= button;
  if (!grab_) return;
  Post(MakeEvent(BackendEvent::Kind::ButtonDown, grab_, Local(grab_, pointer_), button, buttons_, pointer_));
}

void HeadlessBackend::ReleaseButton(int button) {
  buttons_ &= ~button;
  // Read before the next line clears `grab_`, since the release belongs to the window that had the
  // press.
  const WindowId target = move_ ? move_->window : grab_;
  if (buttons_ == 0) grab_ = 0;
  // Only the button that began the move ends it; another one let go meanwhile is reported as an
  // ordinary ButtonUp.
  if (move_ && move_->button == button) {
    move_.reset();
    if (windows_.count(target)) Post(MakeEvent(BackendEvent::Kind::MoveEnd, target, {}, 0, 0, pointer_));
    return;
  }
  if (!target || !windows_.count(target)) return;
  Post(MakeEvent(BackendEvent::Kind::ButtonUp, target, Local(target, pointer_), button, buttons_, pointer_));
}

void HeadlessBackend::PressKey(std::uint32_t key, unsigned modifiers) {
  // Keys go to our focused (last shown) window.
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    if (!it->second.shown) continue;
    BackendEvent ev = MakeEvent(BackendEvent::Kind::KeyDown, it->first);
    ev.modifiers = modifiers;
    ev.key = key;
    Post(ev);
    return;
  }
}

void HeadlessBackend::CloseDisplay() { Post(MakeEvent(BackendEvent::Kind::DisplayLost, 0)); }

void HeadlessBackend::Expose(WindowId w) {
  const auto& s = windows_.at(w);
  BackendEvent ev = MakeEvent(BackendEvent::Kind::Expose, w);
  ev.area = {0, 0, s.size.width, s.size.height};
  Post(ev);
}

bool HeadlessBackend::NextEvent(BackendEvent& out) {
  ++polls_;
  if (queue_.empty()) return false;
  out = queue_.front();
  queue_.pop_front();
  return true;
}

void HeadlessBackend::WaitFor(std::int64_t ms) {
  // Pending input ends the wait before the clock moves, so virtual time does not pass over queued
  // events.
  if (!queue_.empty() || ms <= 0) return;
  if (clock_ == Clock::Virtual)
    virtual_now_ += ms;
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::int64_t HeadlessBackend::NowMs() {
  if (clock_ == Clock::Virtual) return virtual_now_;
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Bitmap HeadlessBackend::Screen() const {
  Bitmap screen(desk_.screen.width, desk_.screen.height, kDesktop);
  // Ascending ids draw later windows over earlier ones, matching the reverse search in Under.
  for (const auto& [id, s] : windows_) {
    if (!s.shown) continue;
    for (int y = 0; y < s.screen_pixels.height; ++y)
      for (int x = 0; x < s.screen_pixels.width; ++x) {
        // Back to window pixels for the shape: at scale 2, screen columns 6 and 7 both ask about
        // column 3.
        if (s.shape && !s.shape->Contains(x / scale_, y / scale_)) continue;
        const int sx = s.position.x + x, sy = s.position.y + y;
        if (screen.Bounds().Contains(sx, sy)) screen.At(sx, sy) = s.screen_pixels.At(x, y);
      }
  }
  screen.Fill(foreign_, kForeign);
  return screen;
}

bool HeadlessBackend::WriteWindowPng(WindowId w, const std::string& path) const {
  const WindowState& s = windows_.at(w);
  return WritePng(s.screen_pixels, path, s.shape ? &*s.shape : nullptr, scale_);
}

}  // namespace toolkit
