// A form's paint and composition: what is waiting to be painted, the paint pass (form, then
// windowless controls, then windowed controls), and composing the window into the display's
// pixels and presenting what changed.
#include <algorithm>

#include "toolkit/application.h"
#include "toolkit/form.h"

namespace toolkit {
namespace {

// Restores the clip however a paint handler leaves (End throws).
template <class F>
struct OnExit {
  F f;
  ~OnExit() { f(); }
};
template <class F>
OnExit(F) -> OnExit<F>;

}  // namespace

void Form::Refresh() {
  InvalidateAll();
  PaintPass();
  Flush();
}

void Form::Invalidate(const PixelRect& area) { dirty_.Add(area.Intersect(Pixels().Bounds())); }

void Form::InvalidateAll() {
  dirty_.Clear();
  dirty_.Add(Pixels().Bounds());
  for (auto& c : controls_)
    if (auto* uc = c->AsUserControl()) uc->Invalidate(uc->Pixels().Bounds());
}

void Form::SetRegion(Region r, bool redraw) {
  region_ = std::move(r);
  if (window_) Application::Current().Backend().SetShape(window_, *region_);
  damaged_.Add(Pixels().Bounds());
  if (redraw) InvalidateAll();
}

void Form::SurfaceDamaged(const PixelRect& area) { damaged_.Add(area); }

void Form::BackColorChanged() { InvalidateAll(); }

bool Form::PaintPending() const {
  // The same conditions as PaintPass's: whatever counts here, the pass paints and clears, or
  // every DoEvents would spin to its round limit.
  if (!shown_) return false;
  if (!dirty_.Empty()) return true;
  for (auto& c : controls_)
    if (auto* uc = c->AsUserControl(); uc && uc->NeedsPaint()) return true;
  return false;
}

void Form::PaintPass() {
  if (!shown_) return;
  // Each separate area is painted on its own (a caption here, another there): painting the
  // box around them would redraw, and present, everything in between.
  const DamageList areas = dirty_;
  dirty_.Clear();
  for (const PixelRect& area : areas.Rects()) {
    SetClip(area);
    OnExit restore{[this] { ResetClip(); }};
    Pixels().Fill(area, ToPixel(BackColor()));
    damaged_.Add(area);
    Form_Paint();
    // Windowless controls lie above the form's drawings. A paint handler may add controls.
    for (std::size_t i = 0; i < controls_.size(); ++i) {
      Control& c = *controls_[i];
      if (c.IsWindowed() || !c.IsVisual() || !c.Visible()) continue;
      const PixelRect box = c.PixelBounds().Intersect(area);
      if (!box.Empty()) c.DrawWindowless(Pixels(), box);
    }
  }
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    auto* uc = controls_[i]->AsUserControl();
    if (!uc || !uc->NeedsPaint()) continue;
    const PixelRect area = uc->dirty_;
    uc->dirty_ = {};
    uc->SetClip(area);
    OnExit restore{[uc] { uc->ResetClip(); }};
    uc->Pixels().Fill(area, ToPixel(uc->BackColor()));
    uc->SurfaceDamaged(area);
    uc->UserControl_Paint();
  }
}

void Form::Compose(const WindowPixels& frame, const PixelRect& want) {
  const PixelRect area = want.Intersect(frame.Bounds()).Intersect(Pixels().Bounds());
  if (area.Empty()) return;
  const Bitmap& own = Pixels();
  for (int y = area.y; y < area.Bottom(); ++y)
    std::copy_n(own.Row(y) + area.x, area.w, frame.Row(y) + area.x);
  for (auto& c : controls_) {
    if (!c->IsWindowed() || !c->Visible()) continue;
    const auto& uc = static_cast<const UserControl&>(*c);
    const PixelRect b = uc.PixelBounds();
    const PixelRect r = b.Intersect(area);
    for (int y = r.y; y < r.Bottom(); ++y) {
      const int sy = y - b.y;
      if (sy >= uc.Pixels().height) break;
      const int n = std::min(r.w, uc.Pixels().width - (r.x - b.x));
      if (n > 0) std::copy_n(uc.Pixels().Row(sy) + (r.x - b.x), n, frame.Row(y) + r.x);
    }
  }
  if (region_) {
    for (int y = area.y; y < area.Bottom(); ++y) {
      int begin, end;
      region_->RowSpan(y, begin, end);
      Pixel* row = frame.Row(y);
      if (begin >= end) begin = end = area.Right();
      // Only the ends of a row lie outside a round rectangle.
      std::fill(row + area.x, row + std::clamp(begin, area.x, area.Right()), Pixel{0});
      std::fill(row + std::clamp(end, area.x, area.Right()), row + area.Right(), Pixel{0});
    }
  }
}

void Form::Flush() {
  if (damaged_.Empty() || !shown_ || !window_) return;
  DisplayBackend& backend = Application::Current().Backend();
  const WindowPixels frame = backend.Pixels(window_);
  if (frame.data == nullptr) return;
  // Composed straight into the display's pixels, and shown at once: each area on its own.
  for (const PixelRect& area : damaged_.Rects()) Compose(frame, area);
  backend.Present(window_, damaged_.Rects());
  damaged_.Clear();
}

Bitmap Form::Frame() const {
  if (!window_) return {};
  const WindowPixels frame = Application::Current().Backend().Pixels(window_);
  Bitmap copy(frame.width, frame.height);
  for (int y = 0; y < frame.height; ++y) std::copy_n(frame.Row(y), frame.width, copy.Row(y));
  return copy;
}

}  // namespace toolkit
