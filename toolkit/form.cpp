// A form's controls and lifecycle: creating the window, showing it, placing controls.
#include "toolkit/form.h"

#include <algorithm>
#include <new>

#include "toolkit/application.h"
#include "toolkit/picture_scale.h"
#include "toolkit/units.h"

namespace toolkit {

std::size_t ControlCollection::Count() const { return form_.controls_.size(); }
Control& ControlCollection::Item(std::size_t i) const { return *form_.controls_.at(i); }

Form::Form() {
  Application& app = Application::Current();
  services_ = &app;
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
  if (c == caption_) return;
  caption_ = std::move(c);
  if (window_) Application::Current().Backend().SetCaption(window_, caption_);
  NotifyAccessible(AccessibleEvent::Kind::NameChanged);
}

bool Form::DescribeAccessible(AccessibleNode& out) const {
  out.role = AccessibleRole::Frame;
  out.name = caption_;
  out.window = window_;
  out.bounds = {0, 0, Pixels().width, Pixels().height};
  out.states = accessible_state::kEnabled;
  if (shown_) out.states |= accessible_state::kVisible | accessible_state::kShowing | accessible_state::kActive;
  return true;
}

std::vector<const AccessibleObject*> Form::AccessibleChildren() const {
  std::vector<const AccessibleObject*> out;
  out.reserve(controls_.size());
  for (const auto& c : controls_) out.push_back(c.get());
  return out;
}

void Form::SetIcon(toolkit::Picture p) {
  icon_ = std::move(p);
  if (!window_ || !icon_) return;
  // The full size with its mask made explicit, and the small one for title bars and lists.
  // Without the memory for them the window goes without an icon: no reason to stop.
  try {
    const PictureData full = ScalePicture(*icon_, icon_->Width(), icon_->Height());
    const PictureData small = ScalePicture(*icon_, 16, 16);
    Application::Current().Backend().SetIcon(window_, full.Image(), full.Mask(), small.Image(), small.Mask());
  } catch (const std::bad_alloc&) {
  }
}

void Form::SetClientSize(double width_twips, double height_twips) {
  ResizeSurface(TwipsToPixelsW(width_twips), TwipsToPixelsH(height_twips));
  // A window is whole pixels: its outer size is what the surface really has, like ScaleWidth.
  width_ = PixelsToTwipsX(Pixels().width);
  height_ = PixelsToTwipsY(Pixels().height);
  Pixels().Fill(Pixels().Bounds(), ToPixel(BackColor()));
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
  backend.Show(window_, CentredPosition(backend.Desktop(), backend.ScreenSize(window_)));
  shown_ = true;
  NotifyAccessible(AccessibleEvent::Kind::StateChanged, accessible_state::kShowing, true);
  Form_Resize();
  // The first control in tab order takes the focus when the window opens.
  if (!focus_) FocusNext();
  InvalidateAll();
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

}  // namespace toolkit
