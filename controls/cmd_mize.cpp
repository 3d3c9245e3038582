/*
 * Paints a button face from a bitmap of stacked state rows and moves between those rows on pointer
 * input. m_State is both the state and the row index: 0 at rest, 1 under the pointer, 2 pressed.
 * The mouse handlers set it and raise the owner's events, while a 100 ms timer, started by the
 * first hover move, notices when the pointer has left.
 */
#include "controls/cmd_mize.h"

#include <cmath>

#include "platform/window.h"
#include "toolkit/form.h"
#include "toolkit/input.h"

cmdMize::cmdMize() : UserControl(Kind::Windowed, /*can_get_focus=*/false) {
  SetBackColor(toolkit::RGB(192, 192, 255));
  timFocus.SetInterval(100);
  timFocus.SetEnabled(false);
  timFocus.Tick.Connect([this] { timFocus_Timer(); });
}

void cmdMize::Step(double x1, double y1, double w1, double h1, double x2, double y2, double w2, double h2) {
  try {
    PaintPicture(m_Picture, x1, y1, w1, h1, x2, y2, w2, h2);
  } catch (const toolkit::Error&) {
  }
}

void cmdMize::DrawFace() {
  const double sw = ScaleWidth(), sh = ScaleHeight();
  const double s = m_State;
  switch (m_Postion) {
    case 0:
      // The row starts at m_State times the control's height: with sh = 300, state 2 reads from y
      // = 600.
      Step(0, 0, sw, sh, 0, s * sh, sw, sh);
      break;
    case 1:
      // Starting at the last pixel column and running leftward covers exactly the control.
      Step(sw - 15, 0, -sw, sh, 0, s * sh, sw, sh);
      break;
    case 2:
    case 3: {
      const double w = std::nearbyint(sw), h = std::nearbyint(sh);
      for (double x = 0; x <= w; x += 15)
        for (double y = 0; y <= h; y += 15) {
          const double source_y = s * ScaleHeight() + y;
          // Swapping x and y transposes the face one 15-twip pixel at a time.
          if (m_Postion == 2)
            Step(y, x, 15, 15, x, source_y, 15, 15);
          else
            Step(y, h - x - 15, 15, 15, x, source_y, 15, 15);
        }
      break;
    }
    default:
      break;
  }
}

void cmdMize::UserControl_MouseMove(int button, int, double, double) {
  // A drag must not replace the pressed row, and a repeated hover move needs no repaint.
  if (button == toolkit::kLeftButton || m_State == 1) return;
  m_State = 1;
  timFocus.SetEnabled(true);
  RepaintNow();
}

void cmdMize::UserControl_MouseDown(int, int, double, double) {
  m_State = 2;
  RepaintNow();
  RaiseEvent("MouseDown", MouseDown);
}

void cmdMize::UserControl_MouseUp(int, int, double, double) {
  // The pressed row stays on screen until the next repaint.
  m_State = 0;
  RaiseEvent("MouseUp", MouseUp);
}

void cmdMize::UserControl_Click() { RaiseEvent("Click", Click); }

bool cmdMize::DescribeAccessible(toolkit::AccessibleNode& out) const {
  DescribeControl(out);
  out.role = toolkit::AccessibleRole::PushButton;
  out.actions.push_back({"click", 0});
  return true;
}

void cmdMize::DoAccessibleAction(int index) {
  // Raises Click alone, leaving m_State untouched.
  if (index == 0) UserControl_Click();
}

void cmdMize::timFocus_Timer() {
  if (m_State == 2) return;  // held down: wait for the release
  const platform::WindowCalls calls(Parent().Services());
  platform::POINT pt;
  calls.GetCursorPos(&pt);
  if (calls.WindowFromPoint(pt) == hWnd()) return;
  timFocus.SetEnabled(false);
  m_State = 0;
  RepaintNow();
}
