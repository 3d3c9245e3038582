#pragma once
// A label: transparent, left-aligned, one line, clipped to its fixed box; no access key.
#include <string>

#include "toolkit/colour.h"
#include "toolkit/control.h"
#include "toolkit/event.h"
#include "toolkit/font.h"

namespace toolkit {

class Label : public Control {
 public:
  Label();
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string text);  // invalidates the label's box
  Colour ForeColor() const { return fore_colour_; }
  void SetForeColor(Colour c);  // invalidates the label's box
  const toolkit::Font& Font() const { return font_; }
  void SetFont(const toolkit::Font& f);

  Event<> Click;
  Event<int, int, double, double> MouseMove;  // Button, Shift, X, Y
  Event<int, int, double, double> MouseDown;

 protected:
  void HandleMouseDown(int button, int shift, double x, double y) override;
  void HandleMouseMove(int button, int shift, double x, double y) override;
  void HandleClick() override;
  void DrawWindowless(Bitmap& target, const PixelRect& clip) override;
  void VisibilityChanged() override;
  // A label, or a link (its container sets the role) whose one action is a click.
  bool DescribeAccessible(AccessibleNode& out) const override;
  void DoAccessibleAction(int index) override;

 private:
  std::string caption_;
  Colour fore_colour_;
  toolkit::Font font_;
};

}  // namespace toolkit
