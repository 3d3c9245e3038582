#include "toolkit/user_control.h"

#include "toolkit/application.h"
#include "toolkit/form.h"
#include "toolkit/units.h"

namespace toolkit {

UserControl::UserControl(Kind kind, bool can_get_focus) : kind_(kind), can_get_focus_(can_get_focus) {}

UserControl::~UserControl() = default;

bool UserControl::HasFocus() const { return Parent().FocusedControl() == this; }

void UserControl::SetFocus() { Parent().MoveFocus(this); }

void UserControl::DescribeFocus(AccessibleNode& out) const {
  if (!can_get_focus_) return;
  out.states |= accessible_state::kFocusable;
  if (HasFocus()) out.states |= accessible_state::kFocused;
}

void UserControl::RepaintNow() {
  if (kind_ != Kind::Windowed) {
    UserControl_Paint();
    return;
  }
  ResetClip();
  UserControl_Paint();
  Parent().Flush();
}

void UserControl::RaiseEvent(std::string_view name, const Event<>& event) const {
  event();
  if (runtime_hook_) runtime_hook_(name);
}

void UserControl::HandleMouseDown(int button, int shift, double x, double y) { UserControl_MouseDown(button, shift, x, y); }
void UserControl::HandleMouseMove(int button, int shift, double x, double y) { UserControl_MouseMove(button, shift, x, y); }
void UserControl::HandleMouseUp(int button, int shift, double x, double y) { UserControl_MouseUp(button, shift, x, y); }
void UserControl::HandleClick() { UserControl_Click(); }

void UserControl::BoundsChanged() {
  if (kind_ != Kind::Windowed) return;
  const PixelRect b = PixelBounds();
  if (b.w != Pixels().width || b.h != Pixels().height) {
    ResizeSurface(std::max(b.w, 0), std::max(b.h, 0));
    Pixels().Fill(Pixels().Bounds(), ToPixel(BackColor()));
  }
  Invalidate(Pixels().Bounds());
}

void UserControl::VisibilityChanged() {
  if (kind_ != Kind::Windowed) return;
  // A hidden control keeps no damage (nothing would ever paint it away); shown, it is all new.
  if (Visible())
    Invalidate(Pixels().Bounds());
  else
    dirty_ = {};
}

void UserControl::SurfaceDamaged(const PixelRect& area) {
  // What a hidden control draws is not on the screen: there is nothing to present.
  if (kind_ != Kind::Windowed || !Visible()) return;
  const PixelRect b = PixelBounds();
  Parent().ChildDamaged(area.Offset(b.x, b.y).Intersect(b));
}

void UserControl::BackColorChanged() { Invalidate(Pixels().Bounds()); }

void UserControl::Invalidate(const PixelRect& area) {
  // Showing the control invalidates all of it; until then there is nothing to paint.
  if (kind_ != Kind::Windowed || !Visible()) return;
  dirty_ = dirty_.Union(area.Intersect(Pixels().Bounds()));
}

}  // namespace toolkit
