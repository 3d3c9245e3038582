#include "toolkit/label.h"

#include "toolkit/form.h"

namespace toolkit {

Label::Label() : fore_colour_(vbButtonText) {}

void Label::SetCaption(std::string text) {
  if (text == caption_) return;
  caption_ = std::move(text);
  if (Visible()) Parent().Invalidate(PixelBounds());
  NotifyAccessible(AccessibleEvent::Kind::NameChanged);
}

void Label::VisibilityChanged() {
  // A line that appears (the release's report) is announced like a line whose text changed.
  if (Visible() && !caption_.empty()) NotifyAccessible(AccessibleEvent::Kind::NameChanged);
}

bool Label::DescribeAccessible(AccessibleNode& out) const {
  DescribeControl(out);
  out.role = AccessibleRoleOr(AccessibleRole::Label);
  out.name = caption_;
  if (out.role == AccessibleRole::Link) out.actions.push_back({"jump", 0});
  return true;
}

void Label::DoAccessibleAction(int index) {
  if (index == 0 && AccessibleRoleOr(AccessibleRole::Label) == AccessibleRole::Link) HandleClick();
}

void Label::SetForeColor(Colour c) {
  if (c == fore_colour_) return;
  fore_colour_ = c;
  if (Visible()) Parent().Invalidate(PixelBounds());
}

void Label::SetFont(const toolkit::Font& f) {
  font_ = f;
  if (Visible()) Parent().Invalidate(PixelBounds());
}

void Label::HandleMouseDown(int button, int shift, double x, double y) { MouseDown(button, shift, x, y); }
void Label::HandleMouseMove(int button, int shift, double x, double y) { MouseMove(button, shift, x, y); }
void Label::HandleClick() { Click(); }

void Label::DrawWindowless(Bitmap& target, const PixelRect& clip) {
  if (caption_.empty()) return;
  const PixelRect box = PixelBounds();
  // The text starts at the box's corner even when the clip is smaller, so a partial repaint lines
  // up with the text around it.
  FontEngine::Default().Draw(target, box.Intersect(clip), box.x, box.y, font_, caption_, ToPixel(fore_colour_));
}

}  // namespace toolkit
