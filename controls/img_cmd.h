#pragma once
// imgCMD: the skinned command button. Its face is a row of bitmap 104 stretched to the control,
// chosen by the state (normal, hover, pressed; the hover row also while focused and normal),
// with the caption centred over it and the character after the first "&" underlined and
// registered as the access key. Raises Click for a mouse click or the access key.
#include <cstdint>
#include <string>

#include "toolkit/event.h"
#include "toolkit/timer.h"
#include "toolkit/user_control.h"

class imgCMD : public toolkit::UserControl {
 public:
  imgCMD();

  const std::string& Caption() const { return m_Caption; }
  void SetCaption(std::string caption);

  toolkit::Event<> Click;

  std::int32_t State() const { return m_State; }
  bool HoverWatchRunning() const { return Timer1.Enabled(); }

 protected:
  void UserControl_Initialize() override;
  void UserControl_InitProperties() override;
  void UserControl_ReadProperties(const toolkit::PropertyBag& bag) override;
  void UserControl_WriteProperties(toolkit::PropertyBag& bag) override;
  void UserControl_Paint() override { DrawButton(); }
  void UserControl_Click() override;
  void UserControl_MouseDown(int button, int shift, double x, double y) override;
  void UserControl_MouseMove(int button, int shift, double x, double y) override;
  void UserControl_GotFocus() override;
  void UserControl_LostFocus() override;
  void UserControl_AccessKeyPress(int key_ascii) override;
  // A push button named by its caption as drawn; its action is a click.
  bool DescribeAccessible(toolkit::AccessibleNode& out) const override;
  void DoAccessibleAction(int index) override;

 private:
  void DrawButton();
  void Timer1_Timer();

  std::string m_Caption;
  std::int32_t m_State = 0;  // 0 normal, 1 hover, 2 pressed
  bool m_HasFocus = false;
  toolkit::Timer Timer1;
};
