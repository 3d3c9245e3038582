/*
 * Keeps a picture and its stretch setting, invalidating the control's box on the parent form when
 * either is set while visible, so that the form's paint pass calls DrawWindowless to copy the
 * picture's opaque pixels in.
 */
#include "toolkit/image.h"

#include "toolkit/form.h"
#include "toolkit/picture_scale.h"

namespace toolkit {

void Image::SetPicture(toolkit::Picture p) {
  picture_ = std::move(p);
  if (Visible()) Parent().Invalidate(PixelBounds());
}

void Image::SetStretch(bool s) {
  stretch_ = s;
  if (Visible()) Parent().Invalidate(PixelBounds());
}

void Image::HandleMouseMove(int button, int shift, double x, double y) { MouseMove(button, shift, x, y); }

void Image::DrawWindowless(Bitmap& target, const PixelRect& clip) {
  if (!picture_ || picture_->Width() == 0 || picture_->Height() == 0) return;
  const PixelRect box = PixelBounds();
  const PixelRect area = box.Intersect(clip).Intersect(target.Bounds());
  // Leaving here, before Image or Mask is asked for, spares a deferred picture its decoding.
  if (area.Empty()) return;
  // Fitted to the box, or at natural size from the box's top left.
  const PictureData fitted = stretch_ ? ScalePicture(*picture_, box.w, box.h) : PictureData{};
  const PictureData& p = stretch_ ? fitted : *picture_;
  for (int y = area.y; y < area.Bottom(); ++y)
    for (int x = area.x; x < area.Right(); ++x) {
      const int dx = x - box.x, dy = y - box.y;
      // At natural size, a 16-pixel picture in a 20-pixel box leaves columns 16 to 19 untouched.
      if (dx >= p.Width() || dy >= p.Height()) continue;
      if (p.HasMask() && p.Mask()[std::size_t(dy) * std::size_t(p.Width()) + std::size_t(dx)] == 0) continue;
      target.At(x, y) = p.Image().At(dx, dy);
    }
}

}  // namespace toolkit
