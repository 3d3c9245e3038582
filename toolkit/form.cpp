#include "toolkit/form.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "toolkit/application.h"
#include "toolkit/label.h"
#include "toolkit/picture_scale.h"
#include "toolkit/units.h"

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

std::size_t ControlCollection::Count() const { return form_.controls_.size(); }
Control& ControlCollection::Item(std::size_t i) const { return *form_.controls_.at(i); }

Form::Form() {
  Application& app = Application::Current();
  hwnd_ = app.NewHandle();
  app.AddForm(this);
}

Form::~Form() {
  // Controls go first: they may hold timers and refer to their form while they go.
  focus_ = nullptr;
  capture_ = nullptr;
  controls_.clear();
  Application& app = Application::Current();
  if (window_) app.Backend().DestroyWindow(window_);
  app.RemoveForm(this);
}

void Form::SetCaption(std::string c) {
  caption_ = std::move(c);
  if (window_) Application::Current().Backend().SetCaption(window_, caption_);
}

void Form::SetIcon(toolkit::Picture p) {
  icon_ = std::move(p);
  if (!window_ || !icon_) return;
  // The full size with its mask made explicit, and the small one for title bars and lists.
  // Without the memory for them the window goes without an icon: no reason to stop.
  try {
    const PictureData full = ScalePicture(*icon_, icon_->image.width, icon_->image.height);
    const PictureData small = ScalePicture(*icon_, 16, 16);
    Application::Current().Backend().SetIcon(window_, full.image, full.mask, small.image, small.mask);
  } catch (const std::bad_alloc&) {
  }
}

void Form::SetClientSize(double width_twips, double height_twips) {
  ResizeSurface(TwipsToPixelsW(width_twips), TwipsToPixelsH(height_twips));
  // A window is whole pixels: its outer size is what the surface really has, like ScaleWidth.
  width_ = PixelsToTwipsX(Pixels().width);
  height_ = PixelsToTwipsY(Pixels().height);
  Pixels().Fill(Pixels().Bounds(), ToPixel(BackColor()));
  frame_ = Bitmap(Pixels().width, Pixels().height);
  InvalidateAll();
}

void Form::Load() {
  if (loaded_) return;
  loaded_ = true;
  Form_Load();
}

void Form::Show() {
  Load();
  if (shown_) return;
  DisplayBackend& backend = Application::Current().Backend();
  window_ = backend.CreateWindow({Pixels().width, Pixels().height});
  backend.SetCaption(window_, caption_);
  SetIcon(icon_);
  if (region_) backend.SetShape(window_, *region_);
  const PixelSize screen = backend.ScreenSize();
  backend.Show(window_, {(screen.width - Pixels().width) / 2, (screen.height - Pixels().height) / 2});
  shown_ = true;
  Form_Resize();
  // The first control in tab order takes the focus when the window opens.
  if (!focus_) FocusNext();
  InvalidateAll();
}

void Form::Refresh() {
  InvalidateAll();
  PaintPass();
  Flush();
}

void Form::Invalidate(const PixelRect& area) { dirty_ = dirty_.Union(area.Intersect(Pixels().Bounds())); }

void Form::InvalidateAll() {
  dirty_ = Pixels().Bounds();
  for (auto& c : controls_)
    if (auto* uc = c->AsUserControl()) uc->Invalidate(uc->Pixels().Bounds());
}

void Form::SetRegion(Region r, bool redraw) {
  region_ = std::move(r);
  if (window_) Application::Current().Backend().SetShape(window_, *region_);
  damaged_ = Pixels().Bounds();
  if (redraw) InvalidateAll();
}

Point Form::ScreenPosition() const {
  return window_ ? Application::Current().Backend().WindowPosition(window_) : Point{};
}

void Form::Adopt(std::unique_ptr<Control> c, std::string name, int index, bool visible) {
  c->parent_ = this;
  c->name_ = std::move(name);
  c->index_ = index;
  c->visible_ = visible;
  controls_.push_back(std::move(c));
}

void Form::FinishUserControl(UserControl& uc, const PropertyBag* bag, ObjectEventHook hook) {
  uc.runtime_hook_ = std::move(hook);
  uc.ambient_.DisplayName = uc.DisplayName();
  if (uc.kind_ == UserControl::Kind::Windowed) uc.hwnd_ = Application::Current().NewHandle();
  if (uc.CanGetFocus() && uc.tab_index_ < 0) {
    int next = 0;
    for (auto& c : controls_)
      if (auto* other = c->AsUserControl(); other && other != &uc)
        next = std::max(next, other->tab_index_ + 1);
    uc.tab_index_ = next;
  }
  uc.UserControl_Initialize();
  if (bag)
    uc.UserControl_ReadProperties(*bag);
  else
    uc.UserControl_InitProperties();
}

void Form::SurfaceDamaged(const PixelRect& area) { damaged_ = damaged_.Union(area); }

void Form::BackColorChanged() { InvalidateAll(); }

bool Form::PaintPending() const {
  if (!dirty_.Empty()) return true;
  for (auto& c : controls_)
    if (auto* uc = c->AsUserControl(); uc && !uc->dirty_.Empty()) return true;
  return false;
}

void Form::PaintPass() {
  if (!shown_) return;
  if (!dirty_.Empty()) {
    const PixelRect area = dirty_;
    dirty_ = {};
    SetClip(area);
    OnExit restore{[this] { ResetClip(); }};
    Pixels().Fill(area, ToPixel(BackColor()));
    damaged_ = damaged_.Union(area);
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
    if (!uc || uc->kind_ != UserControl::Kind::Windowed || uc->dirty_.Empty() || !uc->Visible()) continue;
    const PixelRect area = uc->dirty_;
    uc->dirty_ = {};
    uc->SetClip(area);
    OnExit restore{[uc] { uc->ResetClip(); }};
    uc->Pixels().Fill(area, ToPixel(uc->BackColor()));
    uc->SurfaceDamaged(area);
    uc->UserControl_Paint();
  }
}

void Form::Compose(const PixelRect& want) {
  const PixelRect area = want.Intersect(frame_.Bounds());
  if (area.Empty()) return;
  const Bitmap& own = Pixels();
  for (int y = area.y; y < area.Bottom(); ++y)
    std::copy_n(own.Row(y) + area.x, area.w, frame_.Row(y) + area.x);
  for (auto& c : controls_) {
    if (!c->IsWindowed() || !c->Visible()) continue;
    const auto& uc = static_cast<const UserControl&>(*c);
    const PixelRect b = uc.PixelBounds();
    const PixelRect r = b.Intersect(area);
    for (int y = r.y; y < r.Bottom(); ++y) {
      const int sy = y - b.y;
      if (sy >= uc.Pixels().height) break;
      const int n = std::min(r.w, uc.Pixels().width - (r.x - b.x));
      if (n > 0) std::copy_n(uc.Pixels().Row(sy) + (r.x - b.x), n, frame_.Row(y) + r.x);
    }
  }
  if (region_) {
    for (int y = area.y; y < area.Bottom(); ++y) {
      int begin, end;
      region_->RowSpan(y, begin, end);
      Pixel* row = frame_.Row(y);
      if (begin >= end) begin = end = area.Right();
      // Only the ends of a row lie outside a round rectangle.
      std::fill(row + area.x, row + std::clamp(begin, area.x, area.Right()), Pixel{0});
      std::fill(row + std::clamp(end, area.x, area.Right()), row + area.Right(), Pixel{0});
    }
  }
}

void Form::PresentNow(const PixelRect& area) {
  Compose(area);
  if (window_) Application::Current().Backend().Present(window_, frame_, area.Intersect(frame_.Bounds()));
}

void Form::Flush() {
  if (damaged_.Empty() || !shown_) return;
  const PixelRect area = damaged_;
  damaged_ = {};
  PresentNow(area);
}

UserControl* Form::WindowedAt(Point p) const {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    Control& c = **it;
    if (c.IsWindowed() && c.Visible() && c.PixelBounds().Contains(p)) return static_cast<UserControl*>(&c);
  }
  return nullptr;
}

Control* Form::HitTest(Point p) const {
  if (UserControl* uc = WindowedAt(p)) return uc;
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    Control& c = **it;
    if (!c.IsWindowed() && c.IsVisual() && c.Visible() && c.PixelBounds().Contains(p)) return &c;
  }
  return nullptr;
}

void Form::DispatchPointer(const BackendEvent& ev) {
  using Kind = BackendEvent::Kind;
  const Point p{ev.x, ev.y};
  const auto deliver = [&](Control* target, auto on_form, auto on_control, int button) {
    const double x = PixelsToTwipsX(p.x), y = PixelsToTwipsY(p.y);
    if (!target)
      (this->*on_form)(button, int(ev.modifiers), x, y);
    else
      (target->*on_control)(button, int(ev.modifiers), x - target->Left(), y - target->Top());
  };
  switch (ev.kind) {
    case Kind::PointerMove: {
      Control* target = buttons_held_ ? capture_ : HitTest(p);
      deliver(target, &Form::Form_MouseMove, &Control::HandleMouseMove, buttons_held_);
      break;
    }
    case Kind::ButtonDown: {
      if (buttons_held_ == 0) capture_ = HitTest(p);
      buttons_held_ |= ev.button;
      if (auto* uc = capture_ ? capture_->AsUserControl() : nullptr; uc && uc->CanGetFocus()) MoveFocus(uc);
      deliver(capture_, &Form::Form_MouseDown, &Control::HandleMouseDown, ev.button);
      break;
    }
    case Kind::ButtonUp: {
      if (!(buttons_held_ & ev.button)) break;  // a release whose press we gave up (a window move)
      buttons_held_ &= ~ev.button;
      Control* target = capture_;
      if (buttons_held_ == 0) capture_ = nullptr;
      deliver(target, &Form::Form_MouseUp, &Control::HandleMouseUp, ev.button);
      if (target && ev.button == kLeftButton && HitTest(p) == target) target->HandleClick();
      break;
    }
    default:
      break;
  }
}

void Form::DispatchKey(const BackendEvent& ev) {
  if (ev.key == kKeyTab) {
    FocusNext();
    return;
  }
  if (!(ev.modifiers & kAlt) || ev.key == 0 || ev.key > 0x7F) return;
  const char pressed = char(std::tolower(int(ev.key)));
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    auto* uc = controls_[i]->AsUserControl();
    if (!uc || !uc->Visible()) continue;
    for (char k : uc->AccessKeys()) {
      if (char(std::tolower(static_cast<unsigned char>(k))) != pressed) continue;
      if (uc->CanGetFocus()) MoveFocus(uc);
      uc->UserControl_AccessKeyPress(int(std::toupper(static_cast<unsigned char>(pressed))));
      return;
    }
  }
}

void Form::MoveFocus(UserControl* to) {
  if (focus_ == to) return;
  UserControl* from = focus_;
  focus_ = to;
  if (from) from->UserControl_LostFocus();
  if (to) to->UserControl_GotFocus();
}

void Form::FocusNext() {
  std::vector<UserControl*> order;
  for (auto& c : controls_)
    if (auto* uc = c->AsUserControl(); uc && uc->CanGetFocus() && uc->Visible()) order.push_back(uc);
  if (order.empty()) return;
  std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->TabIndex() < b->TabIndex(); });
  auto it = std::find(order.begin(), order.end(), focus_);
  MoveFocus(it == order.end() || ++it == order.end() ? order.front() : *it);
}

}  // namespace toolkit
