// The bridge's side of the window: WM_GETOBJECT answered with our client object, the libraries
// that takes loaded on the first request, and the tree's changes sent on as WinEvents.
#include "toolkit/backends/win32/win32_accessibility.h"

namespace toolkit {

void Win32Accessibility::Attach(AccessibleTree* tree) {
  if (tree_ && tree_ != tree && asked_) tree_->SetListener(nullptr);
  tree_ = state_ ? tree : nullptr;
  if (tree_ && asked_) tree_->SetListener(this);
}

void Win32Accessibility::Disconnect() {
  Attach(nullptr);
  state_ = nullptr;
}

bool Win32Accessibility::LoadLibraries() {
  if (lresult_from_object_) return true;
  if (load_failed_) return false;
  load_failed_ = true;
  // The accessibility library is the system's (never a DLL of that name beside the program),
  // loaded only now: a program nobody reads never maps it.
  HMODULE oleacc = LoadLibraryExW(L"oleacc.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (oleacc == nullptr) return false;
  const auto from_object = reinterpret_cast<LresultFromObjectFn>(
      reinterpret_cast<void*>(GetProcAddress(oleacc, "LresultFromObject")));
  const auto from_window = reinterpret_cast<AccessibleObjectFromWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(oleacc, "AccessibleObjectFromWindow")));
  if (!from_object || !from_window) return false;
  // The window's thread becomes a single-threaded apartment: incoming calls then arrive as
  // messages that the program's own loop dispatches, one at a time, on this thread.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(init) && init != RPC_E_CHANGED_MODE) return false;
  // The library stays for the life of the process: a client may hold our objects to its end.
  object_from_window_ = from_window;
  lresult_from_object_ = from_object;
  load_failed_ = false;
  return true;
}

bool Win32Accessibility::AnswerGetObject(HWND hwnd, WindowId id, WPARAM wparam, LPARAM lparam, LRESULT& out) {
  // Only the client area is ours: the system answers for the window around it, and UI
  // Automation's own request falls back to its proxy of this object.
  if (DWORD(lparam) != DWORD(OBJID_CLIENT) || tree_ == nullptr || state_ == nullptr) return false;
  if (FrameOf(id) == 0 || !LoadLibraries()) return false;
  IAccessible* object = NewClientAccessible(shared_from_this(), id, hwnd);
  if (object == nullptr) return false;
  const LRESULT answer = lresult_from_object_(__uuidof(IAccessible), wparam, object);
  object->Release();  // the reference the answer took keeps it, as long as the client holds it
  if (answer < 0) return false;
  out = answer;
  if (!asked_) {
    // Someone reads us: from here on the tree's changes are theirs to hear.
    asked_ = true;
    tree_->SetListener(this);
  }
  return true;
}

AccessibleId Win32Accessibility::FrameOf(WindowId id) const {
  if (tree_ == nullptr || id == 0) return 0;
  AccessibleNode n;
  for (AccessibleId f : tree_->Frames()) {
    if (tree_->Describe(f, n) && n.window == id) return f;
  }
  return 0;
}

HRESULT Win32Accessibility::WindowObject(HWND hwnd, IDispatch** out) const {
  if (object_from_window_ == nullptr) return E_FAIL;
  return object_from_window_(hwnd, DWORD(OBJID_WINDOW), __uuidof(IDispatch), reinterpret_cast<void**>(out));
}

BSTR Win32Accessibility::MakeString(const std::u16string& text) {
  static_assert(sizeof(OLECHAR) == sizeof(char16_t));
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), UINT(text.size()));
}

void Win32Accessibility::AccessibleChanged(const AccessibleEvent& e) {
  namespace st = accessible_state;
  DWORD event = EVENT_OBJECT_STATECHANGE;
  switch (e.kind) {
    case AccessibleEvent::Kind::NameChanged: event = EVENT_OBJECT_NAMECHANGE; break;
    case AccessibleEvent::Kind::ValueChanged: event = EVENT_OBJECT_VALUECHANGE; break;
    case AccessibleEvent::Kind::BoundsChanged: event = EVENT_OBJECT_LOCATIONCHANGE; break;
    case AccessibleEvent::Kind::StateChanged:
      if (e.state == st::kFocused && e.on) event = EVENT_OBJECT_FOCUS;
      if (e.state == st::kShowing) event = e.on ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE;
      // A control set visible or hidden on a shown window also changes Showing, which says it.
      if (e.state == st::kVisible) return;
      break;
  }
  // The system knows whether any hook wants this event: with none, nothing more is done.
  if (state_ == nullptr || tree_ == nullptr || !IsWinEventHookInstalled(event)) return;
  AccessibleNode n;
  if (!tree_->Describe(e.node, n) || n.window == 0) return;
  const Win32Window* w = state_->Find(n.window);
  if (w == nullptr) return;
  LONG child = CHILDID_SELF;
  if (n.parent != 0) {
    const std::vector<AccessibleId> siblings = tree_->Children(n.parent);
    std::size_t i = 0;
    while (i < siblings.size() && siblings[i] != n.id) ++i;
    if (i == siblings.size()) return;
    child = LONG(i + 1);
  }
  NotifyWinEvent(event, w->hwnd, OBJID_CLIENT, child);
}

bool AnswerGetObject(Win32State& s, HWND hwnd, WindowId id, WPARAM wparam, LPARAM lparam, LRESULT& out) {
  return s.accessibility && s.accessibility->AnswerGetObject(hwnd, id, wparam, lparam, out);
}

}  // namespace toolkit
