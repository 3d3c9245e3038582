// A form's input and focus: the events of its window, what the pointer is over, capture and
// clicks, access keys, the focus order and window moves.
#include <algorithm>
#include <cctype>
#include <vector>

#include "toolkit/application.h"
#include "toolkit/form.h"
#include "toolkit/units.h"

namespace toolkit {

// Searches from the back because Adopt appends: where controls overlap, the one added last wins.
// The cast relies on IsWindowed being true for user controls alone.
UserControl* Form::WindowedAt(Point p) const {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    Control& c = **it;
    if (c.IsWindowed() && c.Visible() && c.PixelBounds().Contains(p)) return static_cast<UserControl*>(&c);
  }
  return nullptr;
}

// Windowed controls are tried first because they lie above windowless ones, whatever order they
// were added in. Null means the form itself is hit.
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
      press_screen_ = ev.screen;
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
  // Access keys need Alt and a key in the ASCII range, which also keeps the value valid for
  // tolower.
  if (!(ev.modifiers & kAlt) || ev.key == 0 || ev.key > 0x7F) return;
  const char pressed = char(std::tolower(int(ev.key)));
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    auto* uc = controls_[i]->AsUserControl();
    if (!uc || !uc->Visible()) continue;
    for (char k : uc->AccessKeys()) {
      if (char(std::tolower(static_cast<unsigned char>(k))) != pressed) continue;
      // A control that cannot take focus still receives its access key. The first visible match in
      // adding order ends the search, and the key arrives in upper case, so Alt+s gives 83.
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
  // Told after the controls' own handlers, so a reader that asks finds the new looks.
  if (from && focus_ != from) from->NotifyFocus(false);
  if (to && focus_ == to) to->NotifyFocus(true);
}

void Form::FocusNext() {
  std::vector<UserControl*> order;
  for (auto& c : controls_)
    if (auto* uc = c->AsUserControl(); uc && uc->CanGetFocus() && uc->Visible()) order.push_back(uc);
  if (order.empty()) return;
  // The stable sort keeps controls with equal tab indexes in the order they were added.
  std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->TabIndex() < b->TabIndex(); });
  auto it = std::find(order.begin(), order.end(), focus_);
  // Starts at the front when the focused control is absent from the list or is its last entry:
  // with indexes 0, 1 and 2, focus on 2 wraps to 0.
  MoveFocus(it == order.end() || ++it == order.end() ? order.front() : *it);
}

void Form::HandleEvent(const BackendEvent& ev) {
  if (move_.Handle(Application::Current().Backend(), ev)) return;
  switch (ev.kind) {
    case BackendEvent::Kind::Expose:
      Invalidate(ev.area);
      for (auto& c : controls_)
        if (auto* uc = c->AsUserControl())
          uc->Invalidate(ev.area.Offset(-uc->PixelBounds().x, -uc->PixelBounds().y));
      break;
    case BackendEvent::Kind::KeyDown:
      DispatchKey(ev);
      break;
    default:
      DispatchPointer(ev);
      break;
  }
  Flush();
}

HWND Form::HandleAt(Point p) const {
  // Tested first, so a windowed control reaching outside the region gives no handle there.
  if (region_ && !region_->Contains(p.x, p.y)) return 0;
  if (UserControl* uc = WindowedAt(p)) return uc->hWnd();
  return hwnd_;
}

void Form::BeginMove() {
  if (!window_) return;
  int button = kLeftButton;
  for (int b : {kLeftButton, kRightButton, kMiddleButton})
    if (buttons_held_ & b) {
      button = b;
      break;
    }
  // The move owns the pointer from here; the release it ends with is not ours to dispatch.
  buttons_held_ = 0;
  capture_ = nullptr;
  Application& app = Application::Current();
  move_.Begin(app.Backend(), window_, button, press_screen_, [&app] { app.DoEvents(); });
}

}  // namespace toolkit
