#pragma once
// The base of everything placed on a form: name and index, position in twips, visibility.
#include <string>

#include "toolkit/accessible.h"
#include "toolkit/bitmap.h"
#include "toolkit/geometry.h"

namespace toolkit {

class Form;
class UserControl;

class Control : public AccessibleObject {
 public:
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& Name() const { return name_; }
  int Index() const { return index_; }  // -1 outside a control array
  // "name" or "name(index)".
  std::string DisplayName() const;
  Form& Parent() const { return *parent_; }

  double Left() const { return left_; }
  double Top() const { return top_; }
  double Width() const { return width_; }
  double Height() const { return height_; }
  void Move(double left, double top, double width, double height);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);

  // The control's box on its form, in pixels.
  PixelRect PixelBounds() const;
  // The owner-drawn control this is, or null; cheaper than a cast in the paint loop.
  virtual UserControl* AsUserControl() { return nullptr; }

 protected:
  Control() = default;

  // Input, in the control's own twips. Button is the MouseButton that changed (down/up) or the
  // buttons held (move); shift the Modifier bits.
  virtual void HandleMouseDown(int button, int shift, double x, double y);
  virtual void HandleMouseMove(int button, int shift, double x, double y);
  virtual void HandleMouseUp(int button, int shift, double x, double y);
  virtual void HandleClick();

  // Windowless controls draw themselves into the form's pixels after its Paint, inside `clip`.
  virtual void DrawWindowless(Bitmap& target, const PixelRect& clip) { (void)target, (void)clip; }
  virtual bool IsWindowed() const { return false; }
  // Takes part in hit testing (labels, images, windowed controls); timers and invisible-at-run-
  // time controls do not.
  virtual bool IsVisual() const { return true; }
  virtual void BoundsChanged() {}
  virtual void VisibilityChanged() {}

  // Accessible nodes: a control is none unless it says so; the parts every node shares.
  bool DescribeAccessible(AccessibleNode& out) const override { (void)out; return false; }
  const AccessibleObject* AccessibleParent() const override;
  void DescribeControl(AccessibleNode& out) const;

 private:
  friend class Form;
  Form* parent_ = nullptr;
  std::string name_;
  int index_ = -1;
  double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
};

}  // namespace toolkit
