#pragma once
// cmdMize: a small bitmap button without text. Its face is one row of a three-row state
// bitmap the owner hands it, drawn in one of four orientations (Postion): as stored, mirrored,
// transposed, transposed and flipped. Reports Click, MouseUp and MouseDown to its owner.
#include <cstdint>

#include "toolkit/event.h"
#include "toolkit/picture.h"
#include "toolkit/timer.h"
#include "toolkit/user_control.h"

class cmdMize : public toolkit::UserControl {
 public:
  cmdMize();

  std::int32_t Postion() const { return m_Postion; }
  void SetPostion(std::int32_t mode) { m_Postion = mode; }  // shows at the next paint
  // Keeps a reference to the caller's picture, not a copy; shows at the next paint.
  void SetPicture(const toolkit::Picture& picture) { m_Picture = picture; }

  toolkit::Event<> Click;
  toolkit::Event<> MouseUp;
  toolkit::Event<> MouseDown;

  std::int32_t State() const { return m_State; }
  bool HoverWatchRunning() const { return timFocus.Enabled(); }

 protected:
  void UserControl_Initialize() override { m_Postion = 0; }
  void UserControl_Paint() override { DrawFace(); }
  void UserControl_Click() override;
  void UserControl_MouseDown(int button, int shift, double x, double y) override;
  void UserControl_MouseMove(int button, int shift, double x, double y) override;
  void UserControl_MouseUp(int button, int shift, double x, double y) override;
  // A push button (its owner names it: it has no caption); its action is a click.
  bool DescribeAccessible(toolkit::AccessibleNode& out) const override;
  void DoAccessibleAction(int index) override;

 private:
  void DrawFace();
  void timFocus_Timer();
  // One drawing step; a step that fails (no picture yet) is skipped and painting goes on.
  void Step(double x1, double y1, double w1, double h1, double x2, double y2, double w2, double h2);

  toolkit::Picture m_Picture;
  std::int32_t m_State = 0;
  std::int32_t m_Postion = 0;
  toolkit::Timer timFocus;
};
