#pragma once
// The MSAA bridge: each window of ours answers WM_GETOBJECT for its client area with an
// IAccessible read from the toolkit's accessible tree, and tells of the tree's changes with
// WinEvents. Only the files of this folder include it.
//
// Nothing of it costs a program nobody reads: the accessibility library is loaded, and the
// thread joins COM, at the first request for our object (a screen reader, or the system's UI
// Automation proxy, asking), and the tree is listened to only from then on; until then
// WM_GETOBJECT is one comparison. The object answers on the window's thread, from the
// messages the program's own loop dispatches; a default action is queued for that loop, never
// run inside the COM call.
#include <memory>

#include "toolkit/accessible.h"
#include "toolkit/backends/win32/win32_state.h"

#include <ole2.h>
#include <oleacc.h>

namespace toolkit {

class Win32Accessibility final : public AccessibleListener,
                                  public std::enable_shared_from_this<Win32Accessibility> {
 public:
  explicit Win32Accessibility(Win32State& state) : state_(&state) {}
  Win32Accessibility(const Win32Accessibility&) = delete;
  Win32Accessibility& operator=(const Win32Accessibility&) = delete;

  // The backend's DisplayBackend::AttachAccessibility; null when the application goes.
  void Attach(AccessibleTree* tree);
  // The backend goes: objects still held by a client answer that they are disconnected.
  void Disconnect();

  // WM_GETOBJECT for window `id`: true, with the result in `out`, when it is answered here.
  bool AnswerGetObject(HWND hwnd, WindowId id, WPARAM wparam, LPARAM lparam, LRESULT& out);

  // What the objects read. Null once the tree or the backend is gone.
  AccessibleTree* Tree() const { return tree_; }
  Win32State* State() const { return state_; }
  // The frame node of window `id`; 0 when it has none.
  AccessibleId FrameOf(WindowId id) const;
  // The window's parent object (the system's for the whole window), for get_accParent.
  HRESULT WindowObject(HWND hwnd, IDispatch** out) const;
  static BSTR MakeString(const std::u16string& text);

 private:
  void AccessibleChanged(const AccessibleEvent& event) override;
  bool LoadLibraries();

  Win32State* state_;
  AccessibleTree* tree_ = nullptr;
  bool asked_ = false;        // a client has asked for our object: changes are told from then on
  bool load_failed_ = false;  // the libraries cannot be loaded here: never try again

  using LresultFromObjectFn = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
  using AccessibleObjectFromWindowFn = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);
  LresultFromObjectFn lresult_from_object_ = nullptr;
  AccessibleObjectFromWindowFn object_from_window_ = nullptr;
};

// win32_accessible_object.cpp
// A new client object of window `id` (reference count 1), or null when out of memory.
IAccessible* NewClientAccessible(std::shared_ptr<Win32Accessibility> bridge, WindowId id, HWND hwnd);

// The MSAA role and state bits of a node, and its default action's word.
LONG MsaaRole(AccessibleRole role);
LONG MsaaState(const AccessibleNode& node);
const char16_t* MsaaActionName(const std::string& name);

}  // namespace toolkit
