#pragma once
// Vista: the window frame skin. Invisible at run time, it draws on its parent form: the title
// band, outline, close-button bracket, double inner frame, border bands, rounded corners and
// caption; the first time, it also creates the icon image and the close button, sets the
// background colour and cuts the window to a rounded rectangle. MoveMe drags the window.
#include <cstdint>
#include <string_view>

#include "toolkit/event.h"
#include "toolkit/image.h"
#include "toolkit/user_control.h"

class cmdMize;

class Vista : public toolkit::UserControl {
 public:
  Vista();

  void DrawFace();
  void MoveMe();

  toolkit::Event<std::int16_t&> Click;  // the close button was clicked; cmd is 0

  bool Created() const { return m_Created; }

 protected:
  void UserControl_Initialize() override { m_Created = false; }

 private:
  void SetRoundRegion();
  void cmdClose_ObjectEvent(std::string_view event_name);

  bool m_Created = false;
  toolkit::Image* m_Icon = nullptr;
  cmdMize* cmdClose = nullptr;
};
