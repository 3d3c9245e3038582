#pragma once
// A form: a borderless top-level window with its own surface, the controls placed on it, and
// the classic event routines (Form_Load, Form_Resize, Form_Paint, Form_MouseDown,
// Form_MouseMove) that a window class overrides.
#include <memory>
#include <optional>
#include <type_traits>
#include <string>
#include <vector>

#include "toolkit/accessible.h"
#include "toolkit/backend.h"
#include "toolkit/damage_list.h"
#include "toolkit/event.h"
#include "toolkit/handles.h"
#include "toolkit/picture.h"
#include "toolkit/property_bag.h"
#include "toolkit/region.h"
#include "toolkit/surface.h"
#include "toolkit/user_control.h"
#include "toolkit/window_move.h"
#include "toolkit/window_services.h"

namespace toolkit {

class Form;

// The form's Controls collection; Add creates a control at run time.
class ControlCollection {
 public:
  explicit ControlCollection(Form& form) : form_(form) {}
  // Adds a control named `name`, hidden until Visible is set. Every event it raises reaches
  // `hook` with the event's name.
  template <class T>
  T& Add(std::string name, ObjectEventHook hook = {});
  std::size_t Count() const;
  Control& Item(std::size_t i) const;

 private:
  Form& form_;
};

class Form : public Surface, public AccessibleObject {
 public:
  Form();
  ~Form() override;

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string c);
  const toolkit::Picture& Icon() const { return icon_; }
  void SetIcon(toolkit::Picture p);
  HWND hWnd() const { return hwnd_; }
  WindowId Window() const { return window_; }
  ControlCollection& Controls() { return controls_view_; }

  // Outer size in twips; for a borderless form it equals the inner (Scale) size.
  double Width() const { return width_; }
  double Height() const { return height_; }
  void SetClientSize(double width_twips, double height_twips);

  // Raises Load (once).
  void Load();
  // Shows the window (centred on the primary monitor's work area the first time), raises Resize, and queues the
  // first paint.
  void Show();
  // Repaints the whole window now.
  void Refresh();
  // Queues a repaint of an area of the form (pixels).
  void Invalidate(const PixelRect& area);
  void InvalidateAll();

  // The window's shape; drawing and the composed frame are clipped to it.
  void SetRegion(Region r, bool redraw);
  const Region* WindowRegion() const { return region_ ? &*region_ : nullptr; }

  // The window's pixels as the screen shows them: form surface, windowless controls, windowed
  // controls above; pixels outside the region are 0. Empty before the window is shown.
  Bitmap Frame() const;
  Point ScreenPosition() const;

  // Places a control at design time, as the window definition does: Initialize, then
  // ReadProperties from `bag` (or InitProperties without one).
  template <class T>
  T& AddControl(std::string name, int index, double left, double top, double width, double height,
                const PropertyBag* bag = nullptr, bool visible = true);

  UserControl* FocusedControl() const { return focus_; }
  // What the classic window calls of its controls are served by: its application's.
  WindowServices& Services() const { return *services_; }

 protected:
  virtual void Form_Load() {}
  virtual void Form_Resize() {}
  virtual void Form_Paint() {}
  virtual void Form_MouseDown(int button, int shift, double x, double y) { (void)button, (void)shift, (void)x, (void)y; }
  virtual void Form_MouseMove(int button, int shift, double x, double y) { (void)button, (void)shift, (void)x, (void)y; }
  virtual void Form_MouseUp(int button, int shift, double x, double y) { (void)button, (void)shift, (void)x, (void)y; }

  // The window's frame node: its caption, its controls under it.
  bool DescribeAccessible(AccessibleNode& out) const override;
  std::vector<const AccessibleObject*> AccessibleChildren() const override;

 private:
  // The message loop's entry points.
  friend class Application;
  // One event of this form's window: an exposed area, a key, the pointer. Presents what it
  // changed before returning.
  void HandleEvent(const BackendEvent& ev);
  // What the point (window pixels) is over: a windowed control's handle, the form's, or 0
  // outside the window's region.
  HWND HandleAt(Point window_px) const;
  // Hands the pointer to a window move, with whichever button is held, counted from the press.
  void BeginMove();
  void ReleaseCapture() { capture_ = nullptr; }
  bool PaintPending() const;
  void PaintPass();
  void Flush();  // composes and presents what changed since the last flush

  // The controls' entry points.
  friend class ControlCollection;
  friend class UserControl;
  void Adopt(std::unique_ptr<Control> c, std::string name, int index, bool visible);
  void FinishUserControl(UserControl& uc, const PropertyBag* bag, ObjectEventHook hook);
  // A windowed control changed pixels of the window (form pixels).
  void ChildDamaged(const PixelRect& area) { damaged_.Add(area); }
  void MoveFocus(UserControl* to);

  void SurfaceDamaged(const PixelRect& area) override;
  void BackColorChanged() override;

  // form_paint.cpp
  void Compose(const WindowPixels& frame, const PixelRect& area);
  // form_input.cpp
  Control* HitTest(Point window_px) const;
  UserControl* WindowedAt(Point window_px) const;
  void DispatchPointer(const BackendEvent& ev);
  void DispatchKey(const BackendEvent& ev);
  void FocusNext();

  WindowServices* services_ = nullptr;
  std::string caption_;
  toolkit::Picture icon_;
  HWND hwnd_ = 0;
  WindowId window_ = 0;
  double width_ = 0, height_ = 0;
  bool loaded_ = false, shown_ = false;
  std::vector<std::unique_ptr<Control>> controls_;
  ControlCollection controls_view_{*this};
  std::optional<Region> region_;
  DamageList dirty_;    // form areas waiting for a paint
  DamageList damaged_;  // window areas changed since the last present
  UserControl* focus_ = nullptr;
  Control* capture_ = nullptr;
  int buttons_held_ = 0;
  Point press_screen_;  // where the last press was, on the screen: a move counts from there
  WindowMove move_;
};

template <class T>
T& ControlCollection::Add(std::string name, ObjectEventHook hook) {
  auto owned = std::make_unique<T>();
  T& c = *owned;
  form_.Adopt(std::move(owned), std::move(name), -1, false);
  if constexpr (std::is_base_of_v<UserControl, T>) form_.FinishUserControl(c, nullptr, std::move(hook));
  return c;
}

template <class T>
T& Form::AddControl(std::string name, int index, double left, double top, double width,
                    double height, const PropertyBag* bag, bool visible) {
  auto owned = std::make_unique<T>();
  T& c = *owned;
  Adopt(std::move(owned), std::move(name), index, visible);
  c.Move(left, top, width, height);
  if constexpr (std::is_base_of_v<UserControl, T>) FinishUserControl(c, bag, {});
  return c;
}

}  // namespace toolkit
