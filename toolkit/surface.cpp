#include "toolkit/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "toolkit/units.h"

namespace toolkit {
namespace {

// Twips are pinned to a range far beyond any surface before they become pixels: the
// conversion to int is then always defined, and pixel differences and their products stay
// well inside 64 bits. NaN draws at 0.
constexpr double kTwipsLimit = 1e9;
double Pin(double t) {
  if (std::isnan(t)) return 0;
  return std::clamp(t, -kTwipsLimit, kTwipsLimit);
}
int PixelX(double t) { return TwipsToPixelX(Pin(t)); }
int PixelY(double t) { return TwipsToPixelY(Pin(t)); }
int PixelsW(double t) { return TwipsToPixelsW(Pin(t)); }
int PixelsH(double t) { return TwipsToPixelsH(Pin(t)); }

// The offsets i in [0, n) whose pixel `start + dir * i` falls in [lo, hi). Empty when
// first >= last.
struct Steps {
  std::int64_t first, last;
};
Steps StepsInside(std::int64_t start, int dir, std::int64_t n, std::int64_t lo, std::int64_t hi) {
  std::int64_t first = 0, last = 0;
  if (dir > 0) {
    first = lo - start;
    last = hi - start;
  } else {
    first = start - hi + 1;
    last = start - lo + 1;
  }
  return {std::max<std::int64_t>(first, 0), std::min(last, n)};
}

// The pixel rectangle covering positions start + dir * i for i in [first, last), one axis.
void Span(std::int64_t start, int dir, const Steps& s, int& pos, int& len) {
  const std::int64_t a = start + dir * s.first, b = start + dir * (s.last - 1);
  pos = int(std::min(a, b));
  len = int(std::max(a, b) - std::min(a, b) + 1);
}

}  // namespace

Surface::Surface() : fore_colour_(vbButtonText), back_colour_(vbButtonFace) {}

void Surface::ResizeSurface(int width_px, int height_px) {
  pixels_ = Bitmap(std::max(width_px, 0), std::max(height_px, 0), ToPixel(back_colour_));
  ResetClip();
}

double Surface::ScaleWidth() const { return PixelsToTwipsX(pixels_.width); }
double Surface::ScaleHeight() const { return PixelsToTwipsY(pixels_.height); }

void Surface::SetBackColor(Colour c) {
  back_colour_ = c;
  // The whole surface, not just the clip: the owner repaints all of it after this.
  pixels_.Fill(pixels_.Bounds(), ToPixel(c));
  BackColorChanged();
}

void Surface::Cls() {
  current_x_ = 0;
  current_y_ = 0;
  if (clip_.Empty()) return;
  pixels_.Fill(clip_, ToPixel(back_colour_));
  SurfaceDamaged(clip_);
}

void Surface::Line(double x1, double y1, double x2, double y2) {
  const int ax = PixelX(x1), ay = PixelY(y1), bx = PixelX(x2), by = PixelY(y2);
  if (clip_.Empty() || (ax == bx && ay == by)) return;
  const Pixel colour = ToPixel(fore_colour_);

  // The meters draw dozens of these per value write: straight runs are clipped once and
  // filled without a per-pixel test.
  if (ay == by || ax == bx) {
    PixelRect run;
    if (ay == by) {
      run = bx > ax ? PixelRect{ax, ay, bx - ax, 1} : PixelRect{bx + 1, ay, ax - bx, 1};
    } else {
      run = by > ay ? PixelRect{ax, ay, 1, by - ay} : PixelRect{ax, by + 1, 1, ay - by};
    }
    run = run.Intersect(clip_);
    if (run.Empty()) return;
    pixels_.Fill(run, colour);
    SurfaceDamaged(run);
    return;
  }

  // Any other direction: the pixel nearest the ideal line at every step along the major axis
  // (Bresenham's choice of pixels), computed from the first step inside the clip so a long
  // line costs no more than the clip is wide.
  const std::int64_t dx = std::int64_t(bx) - ax, dy = std::int64_t(by) - ay;
  const std::int64_t adx = std::llabs(dx), ady = std::llabs(dy);
  const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
  const bool x_major = adx >= ady;
  const std::int64_t major_len = x_major ? adx : ady, minor_len = x_major ? ady : adx;
  const std::int64_t major_start = x_major ? ax : ay, minor_start = x_major ? ay : ax;
  const int major_dir = x_major ? sx : sy, minor_dir = x_major ? sy : sx;
  const int major_lo = x_major ? clip_.x : clip_.y, major_hi = x_major ? clip_.Right() : clip_.Bottom();
  const int minor_lo = x_major ? clip_.y : clip_.x, minor_hi = x_major ? clip_.Bottom() : clip_.Right();

  const Steps steps = StepsInside(major_start, major_dir, major_len, major_lo, major_hi);
  if (steps.first >= steps.last) return;
  // Minor offset at step i: round(i * minor_len / major_len), halves rounding up, kept as a
  // quotient and remainder of (2 i minor_len + major_len) / (2 major_len).
  const std::int64_t denom = 2 * major_len;
  std::int64_t num = 2 * steps.first * minor_len + major_len;
  std::int64_t q = num / denom, rem = num % denom;
  int left = clip_.Right(), top = clip_.Bottom(), right = clip_.x, bottom = clip_.y;
  for (std::int64_t i = steps.first; i < steps.last; ++i) {
    const std::int64_t minor = minor_start + minor_dir * q;
    if (minor >= minor_lo && minor < minor_hi) {
      const int major = int(major_start + major_dir * i);
      const int px = x_major ? major : int(minor), py = x_major ? int(minor) : major;
      pixels_.At(px, py) = colour;
      left = std::min(left, px), right = std::max(right, px + 1);
      top = std::min(top, py), bottom = std::max(bottom, py + 1);
    }
    rem += 2 * minor_len;
    if (rem >= denom) rem -= denom, ++q;
  }
  if (left < right) SurfaceDamaged({left, top, right - left, bottom - top});
}

void Surface::PaintPicture(const Picture& picture, double x1, double y1, double w1, double h1,
                           double x2, double y2, double w2, double h2) {
  if (!picture || picture->Width() <= 0 || picture->Height() <= 0) {
    throw Error("PaintPicture: the picture is empty");
  }
  const int src_width = picture->Width(), src_height = picture->Height();
  const int dx0 = PixelX(x1), dy0 = PixelY(y1), dw = PixelsW(w1), dh = PixelsH(h1);
  const int sx0 = PixelX(x2), sy0 = PixelY(y2), sw = PixelsW(w2), sh = PixelsH(h2);
  if (dw == 0 || dh == 0 || clip_.Empty()) return;

  // A negative destination length lays the copy out leftward (upward) from x1 (y1).
  const int xdir = dw > 0 ? 1 : -1, ydir = dh > 0 ? 1 : -1;
  const std::int64_t adw = std::abs(dw), adh = std::abs(dh);
  const Steps cols = StepsInside(dx0, xdir, adw, clip_.x, clip_.Right());
  const Steps rows = StepsInside(dy0, ydir, adh, clip_.y, clip_.Bottom());
  if (cols.first >= cols.last || rows.first >= rows.last) return;

  // Source column of each destination column inside the clip, worked out once for all rows;
  // -1 where it falls outside the picture.
  std::vector<int> src_col(std::size_t(cols.last - cols.first));
  for (std::int64_t i = cols.first; i < cols.last; ++i) {
    const std::int64_t s = sx0 + (i * sw) / adw;
    src_col[std::size_t(i - cols.first)] = s >= 0 && s < src_width ? int(s) : -1;
  }
  // Only now, with something of it inside the clip, are the pixels needed.
  const Bitmap& src = picture->Image();
  const bool masked = picture->HasMask();
  for (std::int64_t j = rows.first; j < rows.last; ++j) {
    const std::int64_t s = sy0 + (j * sh) / adh;
    if (s < 0 || s >= src_height) continue;
    const int sy = int(s), y = int(dy0 + ydir * j);
    const Pixel* from = &src.pixels[std::size_t(sy) * std::size_t(src.width)];
    const std::uint8_t* opacity = masked ? &picture->Mask()[std::size_t(sy) * std::size_t(src.width)] : nullptr;
    Pixel* to = &pixels_.At(0, y);
    int x = int(dx0 + xdir * cols.first);
    for (const int c : src_col) {
      if (c >= 0 && (!opacity || opacity[c] != 0)) to[x] = from[c];
      x += xdir;
    }
  }

  PixelRect area;
  Span(dx0, xdir, cols, area.x, area.w);
  Span(dy0, ydir, rows, area.y, area.h);
  SurfaceDamaged(area);
}

void Surface::Print(std::string_view utf8) {
  FontEngine& engine = FontEngine::Default();
  const int x = PixelX(current_x_), y = PixelY(current_y_);
  // The line's height needs no glyph. A line wholly above or below the clip (a paint of
  // another area under a title) draws nothing, so its glyphs are not even looked up.
  const int height = engine.Measure(font_, {}).height;
  if (PixelRect{clip_.x, y, clip_.w, height + 1}.Intersect(clip_).Empty()) {
    current_x_ = 0;
    current_y_ += PixelsToTwipsY(height);
    return;
  }
  const PixelSize extent = engine.Measure(font_, utf8);
  engine.Draw(pixels_, clip_, x, y, font_, utf8, ToPixel(fore_colour_));
  // Glyphs may overhang their advance (italics, bearings); the margin covers that.
  const int margin = extent.height / 2 + 1;
  const PixelRect area =
      PixelRect{x - margin, y, extent.width + 2 * margin, extent.height + 1}.Intersect(clip_);
  if (!area.Empty()) SurfaceDamaged(area);
  current_x_ = 0;
  current_y_ += PixelsToTwipsY(extent.height);
}

double Surface::TextWidth(std::string_view utf8) const {
  return PixelsToTwipsX(FontEngine::Default().Measure(font_, utf8).width);
}

double Surface::TextHeight(std::string_view utf8) const {
  return PixelsToTwipsY(FontEngine::Default().Measure(font_, utf8).height);
}

}  // namespace toolkit
