#pragma once
// One drag of a window by the pointer, held above the platforms. The rule is the same on
// every platform, manager and load: the window moves by the pointer's travel from the press
// to the release of the button that began it, counted from where the window was at the
// press. Three paths carry it: the travel read afterwards (the program was busy and the
// release already waits behind the press), the window manager's move, or a move the toolkit
// places itself from the pointer the backend reports. Each backend supplies only how the
// window is moved and when the button is up (backend.h); nothing of a move outlives its
// button.
#include <functional>

#include "toolkit/backend.h"

namespace toolkit {

class WindowMove {
 public:
  // A move of `w` by `button`, pressed at `press` (screen pixels). Runs the pump from inside
  // when the backend's move holds the thread.
  void Begin(DisplayBackend& backend, WindowId w, int button, Point press, const std::function<void()>& pump);
  // Takes the backend's move events (MoveFollow, MoveEnd) of the window; true when `ev` was
  // one of them.
  bool Handle(DisplayBackend& backend, const BackendEvent& ev);
  bool Active() const { return active_; }

 private:
  // Where the travel to `pointer` takes the window.
  Point Target(Point pointer) const;

  bool active_ = false;
  WindowId window_ = 0;
  MoveStart start_;
};

}  // namespace toolkit
