#pragma once
// What the classic window calls (platform/window.h) need of the toolkit. The application
// implements it and each form hands out the one it belongs to, so the calls a control makes
// go one way, through its form, and a test can wrap them.
#include "toolkit/geometry.h"
#include "toolkit/handles.h"
#include "toolkit/region.h"

namespace toolkit {

class WindowServices {
 public:
  virtual ~WindowServices() = default;
  // The pointer on the screen, screen pixels.
  virtual Point CursorPos() = 0;
  // The handle of the form or windowed control under a screen point; 0 over another
  // program's window or the desktop.
  virtual HWND WindowFromPoint(Point screen) = 0;
  // Shapes the form `form`; false when there is no such form.
  virtual bool SetWindowRegion(HWND form, Region region, bool redraw) = 0;
  // Ends every form's capture of the pointer.
  virtual void ReleaseCapture() = 0;
  // Hands the pointer to a move of the form `form`, with whichever button is held.
  virtual void BeginWindowMove(HWND form) = 0;
};

}  // namespace toolkit
