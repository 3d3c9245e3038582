#pragma once
// An image control: shows its picture at natural size, or fitted to the box with Stretch.
// Pictures with a mask (icons) leave their transparent pixels alone.
#include "toolkit/control.h"
#include "toolkit/event.h"
#include "toolkit/picture.h"

namespace toolkit {

class Image : public Control {
 public:
  const toolkit::Picture& Picture() const { return picture_; }
  void SetPicture(toolkit::Picture p);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool s);

  Event<int, int, double, double> MouseMove;

 protected:
  void HandleMouseMove(int button, int shift, double x, double y) override;
  void DrawWindowless(Bitmap& target, const PixelRect& clip) override;

 private:
  toolkit::Picture picture_;
  bool stretch_ = false;
};

}  // namespace toolkit
