/*
 * Stores a control's place in twips and its visibility, and passes each change on: first to the
 * parent form as pixel areas to repaint, then to the subclass's hook and the accessibility calls.
 * Without a parent the new state is still stored and the hook still runs.
 */
#include "toolkit/control.h"

#include "toolkit/form.h"
#include "toolkit/units.h"

namespace toolkit {

Control::~Control() = default;

std::string Control::DisplayName() const {
  // Index 0 is a real array member, so "lamp" with index 0 gives "lamp(0)".
  return index_ < 0 ? name_ : name_ + "(" + std::to_string(index_) + ")";
}

PixelRect Control::PixelBounds() const {
  return {TwipsToPixelX(left_), TwipsToPixelY(top_), TwipsToPixelsW(width_), TwipsToPixelsH(height_)};
}

void Control::Move(double left, double top, double width, double height) {
  // Taken before the fields change; afterwards the old area could no longer be computed and would
  // not be repainted.
  const PixelRect before = PixelBounds();
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (parent_ && IsVisual() && visible_) {
    parent_->Invalidate(before);
    parent_->Invalidate(PixelBounds());
  }
  BoundsChanged();
  NotifyAccessible(AccessibleEvent::Kind::BoundsChanged);
}

void Control::SetVisible(bool v) {
  if (visible_ == v) return;
  visible_ = v;
  // Hiding needs the repaint too, to uncover what the control was drawn over.
  if (parent_ && IsVisual()) parent_->Invalidate(PixelBounds());
  // The state first: what the control says on appearing (a label its text) follows it.
  if (AccessibleListening()) {
    NotifyAccessible(AccessibleEvent::Kind::StateChanged, accessible_state::kVisible, v);
    if (parent_ && parent_->Window()) NotifyAccessible(AccessibleEvent::Kind::StateChanged, accessible_state::kShowing, v);
  }
  VisibilityChanged();
}

const AccessibleObject* Control::AccessibleParent() const { return parent_; }

void Control::DescribeControl(AccessibleNode& out) const {
  out.bounds = PixelBounds();
  out.window = parent_ ? parent_->Window() : 0;
  out.states |= accessible_state::kEnabled;
  if (visible_) out.states |= accessible_state::kVisible;
  // Showing needs a form window as well as the visible flag.
  if (visible_ && out.window) out.states |= accessible_state::kShowing;
}

void Control::HandleMouseDown(int, int, double, double) {}
void Control::HandleMouseMove(int, int, double, double) {}
void Control::HandleMouseUp(int, int, double, double) {}
void Control::HandleClick() {}

}  // namespace toolkit
