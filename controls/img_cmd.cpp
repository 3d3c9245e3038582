#include "controls/img_cmd.h"

#include <cctype>
#include <cmath>

#include "platform/window.h"
#include "toolkit/form.h"
#include "resources/res_picture.h"
#include "toolkit/input.h"
#include "toolkit/do_events.h"
#include "toolkit/picture.h"
#include "toolkit/utf8.h"

namespace {

constexpr int kFaceBitmap = 104;
constexpr double kRowWidth = 1095, kRowHeight = 345;  // one 73 x 23-pixel row
constexpr std::size_t kMaxTail = 30;

// Half of a twips difference: rounded to a whole twip (halves to even), then halved with
// truncation toward zero, so a caption wider than the button lands at a negative offset.
double Half(double d) { return double(std::int64_t(std::nearbyint(d)) / 2); }

toolkit::Colour TextColour(std::int32_t state) {
  switch (state) {
    case 1: return toolkit::RGB(160, 40, 40);
    case 2: return toolkit::RGB(40, 40, 160);
    default: return toolkit::RGB(85, 87, 98);
  }
}

}  // namespace

imgCMD::imgCMD() : UserControl(Kind::Windowed, /*can_get_focus=*/true) {
  Timer1.SetInterval(200);
  Timer1.SetEnabled(false);
  Timer1.Tick.Connect([this] { Timer1_Timer(); });
}

void imgCMD::UserControl_Initialize() { m_State = 0; }

void imgCMD::UserControl_InitProperties() { SetCaption(Ambient().DisplayName); }

void imgCMD::UserControl_ReadProperties(const toolkit::PropertyBag& bag) {
  SetCaption(bag.ReadProperty("Caption", Ambient().DisplayName));
}

void imgCMD::UserControl_WriteProperties(toolkit::PropertyBag& bag) {
  // The default matches the one in UserControl_ReadProperties, so a caption absent from the bag
  // reads back as the display name.
  bag.WriteProperty("Caption", m_Caption, Ambient().DisplayName);
}

void imgCMD::SetCaption(std::string caption) {
  const bool changed = caption != m_Caption;
  m_Caption = std::move(caption);
  PropertyChanged("Caption");
  RepaintNow();
  if (changed) NotifyAccessible(toolkit::AccessibleEvent::Kind::NameChanged);
}

bool imgCMD::DescribeAccessible(toolkit::AccessibleNode& out) const {
  DescribeControl(out);
  DescribeFocus(out);
  out.role = toolkit::AccessibleRole::PushButton;
  // "&&" would draw one "&"; the caption draws every "&" away, so the name leaves them all out.
  out.name = m_Caption;
  std::erase(out.name, '&');
  const std::string& keys = AccessKeys();
  const char key = keys.size() == 1 && static_cast<unsigned char>(keys[0]) < 0x80 ? keys[0] : 0;
  out.actions.push_back({"click", char(std::toupper(static_cast<unsigned char>(key)))});
  return true;
}

void imgCMD::DoAccessibleAction(int index) {
  if (index == 0) UserControl_Click();
}

void imgCMD::DrawButton() {
  Cls();
  // An idle button with focus borrows the hover row, while its text keeps the idle colour because
  // that depends on m_State alone.
  const int row = (m_HasFocus && m_State == 0) ? 1 : m_State;
  PaintPicture(resources::LoadResPicture(kFaceBitmap), 0, 0, ScaleWidth(), ScaleHeight(), 0, row * kRowHeight,
               kRowWidth, kRowHeight);
  SetForeColor(TextColour(m_State));
  SetCurrentY(Half(ScaleHeight() - TextHeight(m_Caption)));

  const std::u32string text = toolkit::Utf8ToUtf32(m_Caption);
  const std::size_t amp = text.find(U'&');
  std::string key;
  if (amp == std::u32string::npos) {
    SetCurrentX(Half(ScaleWidth() - TextWidth(m_Caption)));
    Print(m_Caption);
  } else {
    // The first ampersand marks the key: "Save &As" splits into "Save ", "A" and "s", printed
    // separately so that only the key is underlined.
    const std::string head = toolkit::Utf32ToUtf8(text.substr(0, amp));
    key = toolkit::Utf32ToUtf8(text.substr(amp + 1, 1));
    // The bounds test matters for a caption ending in an ampersand, where amp + 2 is past the end
    // and substr would throw.
    const std::string tail = amp + 2 < text.size() ? toolkit::Utf32ToUtf8(text.substr(amp + 2, kMaxTail)) : "";
    std::u32string plain32 = text;
    // Centring measures the text without ampersands, so the marker does not shift it.
    std::erase(plain32, U'&');
    const std::string plain = toolkit::Utf32ToUtf8(plain32);
    const double left = Half(ScaleWidth() - TextWidth(plain));
    SetCurrentX(left);
    Print(head);
    const double y = Half(ScaleHeight() - TextHeight(plain));
    SetCurrentX(left + TextWidth(head));
    SetCurrentY(y);
    Font().Underline = true;
    Print(key);
    Font().Underline = false;
    SetCurrentX(left + TextWidth(head + key));
    SetCurrentY(y);
    Print(tail);
  }
  // Set on every paint, so a new caption replaces the old key; without an ampersand the key is
  // empty.
  SetAccessKeys(key);
}

void imgCMD::UserControl_Click() { RaiseEvent("Click", Click); }

void imgCMD::UserControl_MouseMove(int button, int, double, double) {
  if (button == toolkit::kLeftButton || m_State == 1) return;
  m_State = 1;
  Timer1.SetEnabled(true);
  RepaintNow();
}

void imgCMD::UserControl_MouseDown(int, int, double, double) {
  m_State = 2;
  RepaintNow();
}

void imgCMD::Timer1_Timer() {
  const platform::WindowCalls calls(Parent().Services());
  platform::POINT pt;
  calls.GetCursorPos(&pt);
  if (calls.WindowFromPoint(pt) == hWnd()) return;
  Timer1.SetEnabled(false);
  m_State = 0;
  RepaintNow();
}

void imgCMD::UserControl_GotFocus() {
  m_HasFocus = true;
  RepaintNow();
}

void imgCMD::UserControl_LostFocus() {
  m_HasFocus = false;
  RepaintNow();
}

void imgCMD::UserControl_AccessKeyPress(int) {
  // Let pending messages, this button's own repaints among them, run before the click.
  for (int i = 0; i < 3; ++i) toolkit::DoEvents();
  RaiseEvent("Click", Click);
}
