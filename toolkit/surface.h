#pragma once
// A drawing surface in twips: the drawing state and methods that forms and owner-drawn
// controls share. Nothing drawn is retained beyond the pixel buffer; the owner clears and
// repaints on demand.
//
// Pixel semantics, at 15 twips to the pixel:
// - Line(x1, y1)-(x2, y2): one pixel wide in ForeColor from the first point's pixel towards the
//   second's; the second point is left out; equal points draw nothing.
// - PaintPicture: a nearest-neighbour stretch copy of a twips source rectangle onto a twips
//   destination rectangle (SRCCOPY). A negative destination width (height) mirrors: the
//   source's first column (row) lands at x1 (y1) and the rest extends left (up). Source pixels
//   outside the picture are skipped. Throws Error when the picture is empty.
// - Print: text with its top left at (CurrentX, CurrentY) in ForeColor and Font, background
//   untouched; afterwards CurrentX is 0 and CurrentY one line lower.
// Every primitive clips to the surface and, during a paint, to the area being repainted.
#include <string_view>

#include "toolkit/bitmap.h"
#include "toolkit/colour.h"
#include "toolkit/font.h"
#include "toolkit/picture.h"

namespace toolkit {

class Surface {
 public:
  Surface();
  virtual ~Surface() = default;
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  Colour ForeColor() const { return fore_colour_; }
  void SetForeColor(Colour c) { fore_colour_ = c; }
  Colour BackColor() const { return back_colour_; }
  // Setting BackColor erases the whole surface and asks for a repaint.
  void SetBackColor(Colour c);
  double CurrentX() const { return current_x_; }
  void SetCurrentX(double x) { current_x_ = x; }
  double CurrentY() const { return current_y_; }
  void SetCurrentY(double y) { current_y_ = y; }
  toolkit::Font& Font() { return font_; }
  const toolkit::Font& Font() const { return font_; }
  void SetFont(const toolkit::Font& f) { font_ = f; }

  // Inner size in twips.
  double ScaleWidth() const;
  double ScaleHeight() const;

  void Line(double x1, double y1, double x2, double y2);
  void PaintPicture(const Picture& picture, double x1, double y1, double w1, double h1,
                    double x2, double y2, double w2, double h2);
  void Print(std::string_view utf8);
  double TextWidth(std::string_view utf8) const;
  double TextHeight(std::string_view utf8) const;
  // Clears the surface (within the current clip) to BackColor; CurrentX and CurrentY to 0.
  void Cls();

  // What drawing is limited to now: the area being painted, outside a paint the whole surface.
  const PixelRect& Clip() const { return clip_; }

  // The pixels this surface draws into; sized by the owner.
  Bitmap& Pixels() { return pixels_; }
  const Bitmap& Pixels() const { return pixels_; }

 protected:
  // The owner resizes the buffer when the surface changes size (contents are not kept).
  void ResizeSurface(int width_px, int height_px);
  // While painting, drawing is limited to this area; outside a paint it is the whole surface.
  void SetClip(const PixelRect& r) { clip_ = r.Intersect(pixels_.Bounds()); }
  void ResetClip() { clip_ = pixels_.Bounds(); }
  // Told about every pixel area a drawing call changed (already clipped).
  virtual void SurfaceDamaged(const PixelRect& area) { (void)area; }
  // Told when BackColor is set: the owner erases and schedules a repaint.
  virtual void BackColorChanged() {}

 private:
  Bitmap pixels_;
  PixelRect clip_;
  Colour fore_colour_;
  Colour back_colour_;
  double current_x_ = 0;
  double current_y_ = 0;
  toolkit::Font font_;
};

}  // namespace toolkit
