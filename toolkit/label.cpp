/*
 * Holds a caption, colour and font whose setters invalidate the label's box on the parent form
 * while visible, and passes mouse input on as events.
 */
#include "toolkit/label.h"

#include "toolkit/form.h"

namespace toolkit {

Label::Label() : fore_colour_(vbButtonText) {}

void Label::SetCaption(std::string text) {
  if (text == caption_) return;
  caption_ = std::move(text);
  if (Visible()) Parent().Invalidate(PixelBounds());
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
