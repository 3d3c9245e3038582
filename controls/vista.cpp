#include "controls/vista.h"

#include <cmath>

#include "controls/cmd_mize.h"
#include "platform/window.h"
#include "resources/res_picture.h"
#include "toolkit/form.h"
#include "toolkit/picture.h"
#include "toolkit/units.h"

namespace {

constexpr int kCloseBitmap = 101, kCornerBitmap = 102, kStripBitmap = 103;
constexpr double kMinimumWidth = 1580;
const toolkit::Colour kOutline = toolkit::RGB(85, 87, 98);
const toolkit::Colour kBracket = toolkit::RGB(244, 244, 244);
const toolkit::Colour kInnerFrame = toolkit::RGB(165, 172, 178);

// The frame: outlines, bracket, inner lines, the bitmap strips and the corners.
void DrawFrame(toolkit::Form& p, double W, double H) {
  using resources::LoadResPicture;
  p.PaintPicture(LoadResPicture(kStripBitmap), 0, 30, W, 345, 0, 0, 7425, 15);
  p.SetForeColor(kOutline);
  p.Line(0, 0, W, 0);
  p.Line(0, 0, 0, H);
  p.Line(0, H - 30, W, H - 30);
  p.Line(W - 30, 0, W - 30, H);
  p.SetForeColor(kBracket);
  p.Line(W - 765, 15, W - 765, 240);
  p.Line(W - 765, 255, W - 120, 255);
  p.Line(W - 120, 15, W - 120, 255);
  p.SetForeColor(kInnerFrame);
  p.Line(75, 375, 75, H - 90);
  p.Line(105, 405, 105, H - 120);
  p.Line(W - 105, 375, W - 105, H - 90);
  p.Line(W - 135, 405, W - 135, H - 120);
  p.Line(75, 375, W - 105, 375);
  p.Line(105, 405, W - 135, 405);
  p.Line(75, H - 90, W - 90, H - 90);
  p.Line(105, H - 120, W - 120, H - 120);
  p.PaintPicture(LoadResPicture(kStripBitmap), 15, 375, 60, H - 450, 450, 0, 15, 15);
  p.PaintPicture(LoadResPicture(kStripBitmap), 15, H - 75, W - 30, 45, 600, 0, 15, 15);
  p.PaintPicture(LoadResPicture(kStripBitmap), W - 90, 375, 60, H - 450, 600, 0, 15, 15);
  p.PaintPicture(LoadResPicture(kCornerBitmap), 0, 0, 75, 75, 0, 0, 75, 75);
  p.PaintPicture(LoadResPicture(kCornerBitmap), W - 30, 0, -75, 75, 0, 0, 75, 75);
  p.PaintPicture(LoadResPicture(kCornerBitmap), 0, H - 30, 75, -75, 0, 0, 75, 75);
  p.PaintPicture(LoadResPicture(kCornerBitmap), W - 30, H - 30, -75, -75, 0, 0, 75, 75);
}

// Whether `clip` lies inside the frame's innermost lines (and so below the title), where the
// frame draws nothing. A line leaves out its end point.
bool InsideFrame(const toolkit::PixelRect& clip, double W, double H) {
  using toolkit::TwipsToPixelX;
  using toolkit::TwipsToPixelY;
  const int left = TwipsToPixelX(105) + 1, right = TwipsToPixelX(W - 135);
  const int top = TwipsToPixelY(405) + 1, bottom = TwipsToPixelY(H - 120);
  return clip.x >= left && clip.Right() <= right && clip.y >= top && clip.Bottom() <= bottom;
}

}  // namespace

Vista::Vista() : UserControl(Kind::InvisibleAtRunTime, /*can_get_focus=*/false) {}

void Vista::DrawFace() {
  toolkit::Form& p = Parent();
  const double W = std::round(p.ScaleWidth());
  const double H = std::round(p.ScaleHeight());
  if (W < kMinimumWidth) return;

  // A paint of an area inside the frame (a caption's, each second) has nothing of the frame to
  // draw: its bitmaps are not even looked at then.
  if (!InsideFrame(p.Clip(), W, H)) DrawFrame(p, W, H);
  p.SetForeColor(kOutline);
  p.SetCurrentX(480);
  p.SetCurrentY(105);
  p.Print(p.Caption());

  if (m_Created) return;
  using resources::LoadResPicture;
  // Marked first: a paint that arrives while the controls are being made only draws.
  m_Created = true;

  m_Icon = &p.Controls().Add<toolkit::Image>("Image");
  m_Icon->SetStretch(true);
  m_Icon->Move(150, 60, 240, 240);
  if (p.Icon()) m_Icon->SetPicture(p.Icon());
  m_Icon->SetVisible(true);

  p.SetBackColor(toolkit::RGB(244, 244, 244));
  SetRoundRegion();

  cmdClose = &p.Controls().Add<cmdMize>("cmdClose", [this](std::string_view name) { cmdClose_ObjectEvent(name); });
  cmdClose->SetPicture(LoadResPicture(kCloseBitmap));
  cmdClose->SetAccessibleName("关闭");
  cmdClose->Move(W - 750, 30, 630, 225);
  cmdClose->SetVisible(true);
}

void Vista::SetRoundRegion() {
  toolkit::Form& p = Parent();
  // Real division, then to the nearest whole pixel with halves to even.
  const int w = int(std::nearbyint(p.Width() / toolkit::Screen.TwipsPerPixelX));
  const int h = int(std::nearbyint(p.Height() / toolkit::Screen.TwipsPerPixelY));
  platform::WindowCalls(p.Services()).SetWindowRgn(p.hWnd(), platform::CreateRoundRectRgn(0, 0, w, h, 9, 9), 1);
}

void Vista::MoveMe() {
  const platform::WindowCalls calls(Parent().Services());
  calls.ReleaseCapture();
  calls.SendMessageA(Parent().hWnd(), platform::WM_NCLBUTTONDOWN, platform::HTCAPTION, 0);
}

void Vista::cmdClose_ObjectEvent(std::string_view event_name) {
  if (event_name != "Click") return;
  std::int16_t cmd = 0;
  Click(cmd);
}
