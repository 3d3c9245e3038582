// The MSAA bridge in the program's own process, against the real window system (run under
// Wine): a screen reader's request is answered from the tree, a default action waits for the
// program's loop instead of running inside the call, and an object a screen reader still holds
// once the application (and then the backend) has gone says so instead of reading what is gone.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "toolkit/application.h"
#include "toolkit/backends/win32/win32_backend.h"
#include "toolkit/form.h"
#include "toolkit/label.h"

#include <windows.h>
#include <ole2.h>
#include <oleacc.h>
// The backend's member, not the system's macro.
#undef CreateWindow

namespace {

// A form with one line of text that opens something.
class LinkForm : public toolkit::Form {
 public:
  LinkForm() {
    SetClientSize(3000, 1500);
    SetCaption("窗口");
    link = &AddControl<toolkit::Label>("lbl", 0, 150, 150, 1500, 255);
    link->SetCaption("主页");
    link->SetAccessibleRole(toolkit::AccessibleRole::Link);
  }
  toolkit::Label* link;
};

BOOL CALLBACK KeepIfForm(HWND h, LPARAM out) {
  wchar_t name[32] = {};
  GetClassNameW(h, name, 32);
  if (std::wstring_view(name) == L"OrvaneForm") *reinterpret_cast<HWND*>(out) = h;
  return TRUE;
}

VARIANT Child(LONG id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

// The name the object gives `child`, and the call's result.
std::pair<HRESULT, std::wstring> NameOf(IAccessible* o, LONG child) {
  BSTR name = nullptr;
  const HRESULT r = o->get_accName(Child(child), &name);
  std::wstring text = name ? std::wstring(name, SysStringLen(name)) : std::wstring();
  SysFreeString(name);
  return {r, text};
}

TEST(Win32Accessibility, AnswersFromTheTreeActsFromTheLoopAndOutlivesIt) {
  std::unique_ptr<toolkit::Win32Backend> backend = toolkit::Win32Backend::Open();
  ASSERT_NE(backend, nullptr);
  IAccessible* held = nullptr;
  {
    toolkit::Application app(*backend);
    LinkForm form;
    int clicks = 0;
    form.link->Click.Connect([&] { ++clicks; });
    form.Show();
    app.DoEvents();
    HWND hwnd = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), KeepIfForm, reinterpret_cast<LPARAM>(&hwnd));
    ASSERT_NE(hwnd, nullptr);
    ASSERT_EQ(AccessibleObjectFromWindow(hwnd, DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&held)),
              S_OK);
    ASSERT_NE(held, nullptr);

    EXPECT_EQ(NameOf(held, CHILDID_SELF), std::make_pair(S_OK, std::wstring(L"窗口")));
    EXPECT_EQ(NameOf(held, 1), std::make_pair(S_OK, std::wstring(L"主页")));
    EXPECT_EQ(NameOf(held, 2).first, E_INVALIDARG);
    LONG count = 0;
    EXPECT_EQ(held->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 1);
    VARIANT role;
    VariantInit(&role);
    EXPECT_EQ(held->get_accRole(Child(1), &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_LINK);

    EXPECT_EQ(held->accDoDefaultAction(Child(1)), S_OK);
    EXPECT_EQ(clicks, 0) << "the action ran inside the screen reader's call";
    app.DoEvents();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(held->accDoDefaultAction(Child(CHILDID_SELF)), DISP_E_MEMBERNOTFOUND);  // the frame has none
  }
  EXPECT_EQ(NameOf(held, CHILDID_SELF).first, CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(held->accDoDefaultAction(Child(1)), CO_E_OBJNOTCONNECTED);
  backend.reset();
  LONG x = 0, y = 0, w = 0, h = 0;
  EXPECT_EQ(held->accLocation(&x, &y, &w, &h, Child(1)), CO_E_OBJNOTCONNECTED);
  held->Release();
}

}  // namespace
