#pragma once
// The base of owner-drawn controls. A windowed one has its own handle and surface and lies
// above the form's drawings and windowless controls; one that is invisible at run time has
// neither and draws on its parent's surface.
//
// Handlers are the classic event routines, overridden by the control: UserControl_Paint runs
// when the toolkit repaints (after clearing the area to BackColor); the control's own code
// repaints at once with RepaintNow.
#include <string>
#include <string_view>

#include "toolkit/control.h"
#include "toolkit/event.h"
#include "toolkit/handles.h"
#include "toolkit/property_bag.h"
#include "toolkit/surface.h"

namespace toolkit {

struct AmbientProperties {
  std::string DisplayName;  // the instance's name in its container
};

class UserControl : public Control, public Surface {
 public:
  enum class Kind { Windowed, InvisibleAtRunTime };
  ~UserControl() override;

  UserControl* AsUserControl() override { return this; }
  HWND hWnd() const { return hwnd_; }
  const AmbientProperties& Ambient() const { return ambient_; }
  const std::string& AccessKeys() const { return access_keys_; }
  void SetAccessKeys(std::string keys) { access_keys_ = std::move(keys); }
  bool CanGetFocus() const { return can_get_focus_; }
  int TabIndex() const { return tab_index_; }
  void SetTabIndex(int i) { tab_index_ = i; }
  bool HasFocus() const;
  void SetFocus();

 protected:
  explicit UserControl(Kind kind = Kind::Windowed, bool can_get_focus = false);

  virtual void UserControl_Initialize() {}
  virtual void UserControl_InitProperties() {}
  virtual void UserControl_ReadProperties(const PropertyBag& bag) { (void)bag; }
  virtual void UserControl_WriteProperties(PropertyBag& bag) { (void)bag; }
  virtual void UserControl_Paint() {}
  virtual void UserControl_Click() {}
  virtual void UserControl_MouseDown(int button, int shift, double x, double y) { (void)button, (void)shift, (void)x, (void)y; }
  virtual void UserControl_MouseMove(int button, int shift, double x, double y) { (void)button, (void)shift, (void)x, (void)y; }
  virtual void UserControl_MouseUp(int button, int shift, double x, double y) { (void)button, (void)shift, (void)x, (void)y; }
  virtual void UserControl_GotFocus() {}
  virtual void UserControl_LostFocus() {}
  virtual void UserControl_AccessKeyPress(int key_ascii) { (void)key_ascii; }

  // Runs UserControl_Paint now, without clearing, and puts the result on the display before
  // returning; no event is dispatched.
  void RepaintNow();
  // A toolkit paint of the control is due (its surface holds an area still to be repainted).
  bool RepaintPending() const { return NeedsPaint(); }
  // Tells the design environment that a persisted property changed. A running program has
  // none to tell, so it does nothing; controls call it as they would under one.
  void PropertyChanged(std::string_view name) { (void)name; }
  // The states a focusable control adds to its node.
  void DescribeFocus(AccessibleNode& out) const;
  // Raises a parameterless event: the typed one for a container that connected to it, and the
  // generic hook of a control created at run time.
  void RaiseEvent(std::string_view name, const Event<>& event) const;

 private:
  friend class Form;
  friend class ControlCollection;
  bool IsWindowed() const override { return kind_ == Kind::Windowed; }
  bool IsVisual() const override { return kind_ == Kind::Windowed; }
  void HandleMouseDown(int button, int shift, double x, double y) override;
  void HandleMouseMove(int button, int shift, double x, double y) override;
  void HandleMouseUp(int button, int shift, double x, double y) override;
  void HandleClick() override;
  void BoundsChanged() override;
  void VisibilityChanged() override;
  void SurfaceDamaged(const PixelRect& area) override;
  void BackColorChanged() override;
  void Invalidate(const PixelRect& area);
  void NotifyFocus(bool on) const { NotifyAccessible(AccessibleEvent::Kind::StateChanged, accessible_state::kFocused, on); }
  bool NeedsPaint() const { return kind_ == Kind::Windowed && Visible() && !dirty_.Empty(); }

  Kind kind_;
  bool can_get_focus_;
  int tab_index_ = -1;
  HWND hwnd_ = 0;
  AmbientProperties ambient_;
  std::string access_keys_;
  ObjectEventHook runtime_hook_;
  PixelRect dirty_;       // in the control's own pixels
};

}  // namespace toolkit
