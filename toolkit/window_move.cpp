#include "toolkit/window_move.h"

namespace toolkit {

Point WindowMove::Target(Point pointer) const {
  return {start_.window.x + pointer.x - start_.press.x, start_.window.y + pointer.y - start_.press.y};
}

void WindowMove::Begin(DisplayBackend& backend, WindowId w, int button, Point press,
                       const std::function<void()>& pump) {
  active_ = false;
  window_ = w;
  // Where the window is, or was last asked to be: a drag queued behind another starts where
  // the one before it put the window, not where a manager that has not caught up yet says.
  start_ = {button, press, backend.WindowPosition(w)};
  if (const std::optional<Point> released = backend.ReleasedAt(w, button)) {
    // The whole drag happened while the press waited: the window goes where it would have
    // taken it.
    if (*released != press) backend.MoveWindow(w, Target(*released));
    return;
  }
  active_ = backend.BeginMove(w, start_, pump) == MoveCarried::kByEvents;
}

bool WindowMove::Handle(DisplayBackend& backend, const BackendEvent& ev) {
  using Kind = BackendEvent::Kind;
  if (ev.kind != Kind::MoveFollow && ev.kind != Kind::MoveEnd) return false;
  if (!active_ || ev.window != window_) return true;
  if (ev.kind == Kind::MoveEnd) {
    active_ = false;
    // A manager that moved the window has put it where the move ended; one that took the move
    // late, only after the pointer had gone on, or never, has not: then the travel says where.
    if (ev.placed) return true;
  }
  backend.MoveWindow(window_, Target(ev.screen));
  return true;
}

}  // namespace toolkit
