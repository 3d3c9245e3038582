// The IAccessible of a window's client area: the window's frame node as the object itself
// (CHILDID_SELF) and its controls' nodes as simple elements, child ids 1 to N in placement
// order. Every answer is read from the tree at the moment it is asked for; nothing is kept.
#include <new>
#include <string>

#include "toolkit/backends/win32/win32_accessibility.h"
#include "toolkit/utf8.h"

namespace toolkit {

// Turns nodes of the accessible tree into MSAA answers, one object for each request that
// AnswerGetObject serves. A call's child id goes through Node, which checks the connection, finds
// the window's frame and fills a local AccessibleNode; the property methods then translate that
// copy, the string ones by way of Text. Child ids are positions in the frame's current list of
// children, so focus, navigation and hit testing must number them just as Node reads them. The
// bridge is shared with the backend and outlives the tree and state it points to, so both are
// checked before use.
LONG MsaaRole(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::Frame: return ROLE_SYSTEM_CLIENT;  // the system's window object above is the frame
    case AccessibleRole::Label: return ROLE_SYSTEM_STATICTEXT;
    case AccessibleRole::ProgressBar: return ROLE_SYSTEM_PROGRESSBAR;
    case AccessibleRole::PushButton: return ROLE_SYSTEM_PUSHBUTTON;
    case AccessibleRole::Link: return ROLE_SYSTEM_LINK;
  }
  return ROLE_SYSTEM_CLIENT;
}

// The tree flags what a node is, MSAA what it is not: a missing kShowing or kEnabled sets a bit. A
// shown, enabled label thus yields only STATE_SYSTEM_READONLY.
LONG MsaaState(const AccessibleNode& n) {
  namespace st = accessible_state;
  LONG s = 0;
  if (!(n.states & st::kShowing)) s |= STATE_SYSTEM_INVISIBLE;
  if (!(n.states & st::kEnabled)) s |= STATE_SYSTEM_UNAVAILABLE;
  if (n.states & st::kFocusable) s |= STATE_SYSTEM_FOCUSABLE;
  if (n.states & st::kFocused) s |= STATE_SYSTEM_FOCUSED;
  if (n.role == AccessibleRole::Link) s |= STATE_SYSTEM_LINKED;
  if (n.role == AccessibleRole::Label || n.role == AccessibleRole::ProgressBar) s |= STATE_SYSTEM_READONLY;
  return s;
}

const char16_t* MsaaActionName(const std::string& name) {
  // The words the system's own controls use, which screen readers know.
  if (name == "click") return u"Press";
  if (name == "jump") return u"Jump";
  // Null means no standard word; get_accDefaultAction then speaks the action's own name.
  return nullptr;
}

namespace {

// COM interfaces have no virtual destructor by design: an object ends itself in Release, as
// this one does, never through a pointer to its interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ClientAccessible final : public IAccessible {
 public:
  ClientAccessible(std::shared_ptr<Win32Accessibility> bridge, WindowId id, HWND hwnd)
      : bridge_(std::move(bridge)), window_(id), hwnd_(hwnd) {}

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    // The three interfaces form a single line of inheritance, so one pointer serves for each of
    // them.
    if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(IDispatch)) ||
        IsEqualIID(iid, __uuidof(IAccessible))) {
      *out = static_cast<IAccessible*>(this);
      // The caller owns this reference and gives it back with Release.
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied first, since no member may be read once the object has deleted itself.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch: clients of ours call the interface directly; none of it is scripted.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    // The parent is the system's object for the whole window, not a node of our tree.
    return bridge_->WindowObject(hwnd_, out);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    *count = LONG(Children().size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    AccessibleNode n;
    // The id is checked before the answer, so a wrong one is an error: with 3 controls, 3 gives
    // S_FALSE and 4 gives E_INVALIDARG.
    if (const HRESULT r = Node(child, n); r != S_OK) return r;
    return S_FALSE;  // every child is a simple element, answered through this object
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override {
    return Text(child, out, [](const AccessibleNode& n) { return Utf8ToUtf16(n.name); });
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override {
    return Text(child, out, [](const AccessibleNode& n) {
      // A negative value stands for none and ends as S_FALSE in Text; 0 is a real value and reads
      // "0%".
      return n.value < 0 ? std::u16string() : Utf8ToUtf16(std::to_string(n.value) + "%");
    });
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override { return Nothing(child, out); }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override { return Nothing(child, out); }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    // Unlike the string, the topic may be null; it is cleared even when the child id turns out to
    // be wrong.
    if (topic) *topic = 0;
    return Nothing(child, file);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override {
    if (out == nullptr) return E_POINTER;
    VariantEmpty(*out);
    AccessibleNode n;
    if (const HRESULT r = Node(child, n); r != S_OK) return r;
    out->vt = VT_I4;
    out->lVal = MsaaRole(n.role);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override {
    if (out == nullptr) return E_POINTER;
    VariantEmpty(*out);
    AccessibleNode n;
    if (const HRESULT r = Node(child, n); r != S_OK) return r;
    out->vt = VT_I4;
    out->lVal = MsaaState(n);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override {
    return Text(child, out, [](const AccessibleNode& n) {
      // Only the first action's key is told, the same action that get_accDefaultAction names. A
      // key of 'S' reads "Alt+S", a key of 0 means there is none.
      if (n.actions.empty() || n.actions[0].access_key == 0) return std::u16string();
      return u"Alt+" + std::u16string(1, char16_t(n.actions[0].access_key));
    });
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override {
    return Text(child, out, [](const AccessibleNode& n) {
      if (n.actions.empty()) return std::u16string();
      const char16_t* word = MsaaActionName(n.actions[0].name);
      return word ? std::u16string(word) : Utf8ToUtf16(n.actions[0].name);
    });
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override {
    if (out == nullptr) return E_POINTER;
    VariantEmpty(*out);
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    // The tree is asked without naming a window, so the answer counts only if it is found among
    // this window's controls.
    const AccessibleId focused = bridge_->Tree()->Focused();
    const std::vector<AccessibleId> children = Children();
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (children[i] == focused) return ChildId(LONG(i + 1), *out);
    }
    // No control of ours has the focus: the window itself, if it has.
    if (GetFocus() == hwnd_) return ChildId(CHILDID_SELF, *out);
    // The focus is elsewhere; `out` stays VT_EMPTY.
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override {
    if (out == nullptr) return E_POINTER;
    VariantEmpty(*out);
    return Connected() ? S_FALSE : CO_E_OBJNOTCONNECTED;
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG, VARIANT child) override {
    AccessibleNode n;
    if (const HRESULT r = Node(child, n); r != S_OK) return r;
    // A valid child still cannot be selected or given the focus through this object.
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    AccessibleNode n;
    if (const HRESULT r = Node(child, n); r != S_OK) return r;
    const Win32Window* w = bridge_->State()->Find(window_);
    if (w == nullptr) return CO_E_OBJNOTCONNECTED;
    // The node's rectangle is in the window's own pixels; the screen shows each as a block.
    POINT origin{0, 0};
    // At scale 2 with the client origin at (100, 50), bounds of (10, 20, 30, 8) become left 120,
    // top 90, width 60, height 16.
    ClientToScreen(hwnd_, &origin);
    *left = origin.x + n.bounds.x * w->scale;
    *top = origin.y + n.bounds.y * w->scale;
    *width = n.bounds.w * w->scale;
    *height = n.bounds.h * w->scale;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* out) override {
    if (out == nullptr) return E_POINTER;
    VariantEmpty(*out);
    AccessibleNode n;
    if (const HRESULT r = Node(start, n); r != S_OK) return r;
    const LONG count = LONG(Children().size());
    // Reading lVal is sound only because Node has accepted `start`: it is a VT_I4 from 0 to the
    // number of controls.
    const LONG from = start.lVal;
    // 0 means there is nowhere to go. It is also CHILDID_SELF, which no direction handled here
    // leads to, so the two cannot be confused.
    LONG to = 0;
    switch (direction) {
      case NAVDIR_FIRSTCHILD: to = from == CHILDID_SELF && count > 0 ? 1 : 0; break;
      case NAVDIR_LASTCHILD: to = from == CHILDID_SELF ? count : 0; break;
      // With 3 controls, 2 leads to 3, while 3 has no next. The frame itself gets no siblings
      // here.
      case NAVDIR_NEXT: to = from != CHILDID_SELF && from < count ? from + 1 : 0; break;
      case NAVDIR_PREVIOUS: to = from != CHILDID_SELF && from > 1 ? from - 1 : 0; break;
      default: return DISP_E_MEMBERNOTFOUND;  // the spatial directions: no layout is kept for them
    }
    return to == 0 ? S_FALSE : ChildId(to, *out);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* out) override {
    if (out == nullptr) return E_POINTER;
    VariantEmpty(*out);
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    const Win32Window* w = bridge_->State()->Find(window_);
    if (w == nullptr) return CO_E_OBJNOTCONNECTED;
    POINT p{x, y};
    // Tested in screen pixels, before the division: at scale 2 a point at -1 would divide to 0 and
    // seem to be inside.
    if (!ScreenToClient(hwnd_, &p) || p.x < 0 || p.y < 0 || p.x >= w->screen_size.width ||
        p.y >= w->screen_size.height) {
      return S_FALSE;
    }
    const int px = int(p.x) / w->scale, py = int(p.y) / w->scale;
    // The last placed control lies on top, as it is drawn.
    const std::vector<AccessibleId> children = Children();
    AccessibleNode n;
    // The test decrements `i` after comparing it, so 3 children are visited as 2, 1, 0 and an
    // empty list not at all, without the unsigned index wrapping inside the loop.
    for (std::size_t i = children.size(); i-- > 0;) {
      // A hidden control is passed over, so that one beneath it can still be hit.
      if (bridge_->Tree()->Describe(children[i], n) && (n.states & accessible_state::kShowing) &&
          n.bounds.Contains(px, py)) {
        return ChildId(LONG(i + 1), *out);
      }
    }
    return ChildId(CHILDID_SELF, *out);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    AccessibleNode n;
    if (const HRESULT r = Node(child, n); r != S_OK) return r;
    // The same nodes for which get_accDefaultAction has no text to give.
    if (n.actions.empty()) return DISP_E_MEMBERNOTFOUND;
    // Queued: the action runs from the program's loop, as a click would, after this call
    // has returned (a release pumps messages; it must not do so inside an incoming call).
    return bridge_->Tree()->RequestAction(n.id, 0) ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  // Private, so that code outside the class can neither delete the object nor put one on the
  // stack; Release is the way it ends.
  ~ClientAccessible() = default;

  // Attach(nullptr) clears the tree and Disconnect clears both, while clients may still hold this
  // object. Check this before going through either pointer.
  bool Connected() const { return bridge_->Tree() != nullptr && bridge_->State() != nullptr; }

  // In the order that gives child ids: element 0 is child 1. Empty when the frame is gone, and
  // also when disconnected, as FrameOf then returns 0 and the tree is not touched.
  std::vector<AccessibleId> Children() const {
    const AccessibleId frame = bridge_->FrameOf(window_);
    return frame == 0 ? std::vector<AccessibleId>{} : bridge_->Tree()->Children(frame);
  }

  // The node a child id names: CHILDID_SELF for the frame, 1 to N for its controls.
  HRESULT Node(const VARIANT& child, AccessibleNode& out) const {
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    // lVal shares its storage with the other kinds of value, so it means a child id only under
    // VT_I4.
    if (child.vt != VT_I4) return E_INVALIDARG;
    const AccessibleId frame = bridge_->FrameOf(window_);
    // The bridge is alive but this window has left the tree, which a client is told in the same
    // way as a lost connection.
    if (frame == 0) return CO_E_OBJNOTCONNECTED;
    AccessibleId id = frame;
    if (child.lVal != CHILDID_SELF) {
      const std::vector<AccessibleId> children = bridge_->Tree()->Children(frame);
      // With 3 controls, ids 1 to 3 read elements 0 to 2; -1 and 4 are refused. The list is
      // fetched anew, so an id may name another control once the list has changed.
      if (child.lVal < 1 || std::size_t(child.lVal) > children.size()) return E_INVALIDARG;
      id = children[std::size_t(child.lVal) - 1];
    }
    return bridge_->Tree()->Describe(id, out) ? S_OK : E_INVALIDARG;
  }

  // Common path of the string properties: `read` runs only on a node that was found. Empty text
  // gives S_FALSE with a null string, otherwise the caller owns the new BSTR and must free it.
  template <class Read>
  HRESULT Text(const VARIANT& child, BSTR* out, Read read) const {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    AccessibleNode n;
    if (const HRESULT r = Node(child, n); r != S_OK) return r;
    const std::u16string text = read(n);
    if (text.empty()) return S_FALSE;
    *out = bridge_->MakeString(text);
    return *out ? S_OK : E_OUTOFMEMORY;
  }

  // Goes through Text with an empty string so that a bad child id or a lost connection is still
  // reported, rather than S_FALSE for everything.
  HRESULT Nothing(const VARIANT& child, BSTR* out) const {
    return Text(child, out, [](const AccessibleNode&) { return std::u16string(); });
  }

  // Overwrites without freeing: what a caller passes in for output may be uninitialised, and
  // clearing it as a live VARIANT could free garbage.
  static void VariantEmpty(VARIANT& v) {
    v = VARIANT{};
    v.vt = VT_EMPTY;
  }
  static HRESULT ChildId(LONG id, VARIANT& out) {
    out.vt = VT_I4;
    out.lVal = id;
    return S_OK;
  }

  // Shared ownership keeps the bridge itself in memory for as long as a client holds this object,
  // even after the backend has let go of it.
  std::shared_ptr<Win32Accessibility> bridge_;
  WindowId window_;
  HWND hwnd_;
  // Starts with the creator's reference, which AnswerGetObject releases after handing the object
  // over.
  ULONG refs_ = 1;
};
#pragma GCC diagnostic pop

}  // namespace

// The nothrow form turns a failed allocation into null, which AnswerGetObject checks for, instead
// of an exception leaving the message handler.
IAccessible* NewClientAccessible(std::shared_ptr<Win32Accessibility> bridge, WindowId id, HWND hwnd) {
  return new (std::nothrow) ClientAccessible(std::move(bridge), id, hwnd);
}

}  // namespace toolkit
