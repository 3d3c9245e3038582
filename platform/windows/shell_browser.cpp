// Links: the shell opens mail addresses and web pages; the donation page goes to the browser
// application object, or to the shell where the system no longer has that object.
#include <string>
#include <utility>

#include "platform/windows/wide_text.h"
#include "platform/windows/windows_services.h"
#include "platform/windows/win32_api.h"

#include <exdisp.h>
#include <objbase.h>
#include <oleauto.h>
#include <shellapi.h>

namespace platform {
namespace {

using OpenCall = decltype(ShellCalls::open);

std::intptr_t OpenWithShell(const std::string& operation, const std::string& file, const std::string* parameters,
                            const std::string* directory, int show) {
  const std::wstring op = windows::Widen(operation), target = windows::Widen(file);
  const std::wstring params = parameters ? windows::Widen(*parameters) : std::wstring();
  const std::wstring dir = directory ? windows::Widen(*directory) : std::wstring();
  // The toolkit's window handles are not the system's; the shell needs no owner window.
  HINSTANCE result = ShellExecuteW(nullptr, operation.empty() ? nullptr : op.c_str(), target.c_str(),
                                   parameters ? params.c_str() : nullptr,
                                   directory ? dir.c_str() : nullptr, show);
  return reinterpret_cast<std::intptr_t>(result);
}

void* CreateBrowserObject() {
  IWebBrowser2* browser = nullptr;
  if (FAILED(CoCreateInstance(CLSID_InternetExplorer, nullptr, CLSCTX_LOCAL_SERVER, IID_IWebBrowser2,
                              reinterpret_cast<void**>(&browser))))
    return nullptr;
  return browser;
}

// The address handed to whatever the shell opens web pages with.
class ShellBrowser final : public Browser {
 public:
  explicit ShellBrowser(OpenCall open) : open_(std::move(open)) {}
  void SetVisible(bool) override {}
  void Navigate(const std::string& url) override { open_("open", url, nullptr, nullptr, SW_SHOWNORMAL); }

 private:
  OpenCall open_;
};

// The browser application object, one new window per object. Navigate falls back to the shell
// when the object refuses the address, so the page always opens somewhere.
class AutomationBrowser final : public Browser {
 public:
  AutomationBrowser(IWebBrowser2* browser, OpenCall open) : browser_(browser), open_(std::move(open)) {}
  ~AutomationBrowser() override { browser_->Release(); }
  AutomationBrowser(const AutomationBrowser&) = delete;
  AutomationBrowser& operator=(const AutomationBrowser&) = delete;

  void SetVisible(bool visible) override { browser_->put_Visible(visible ? VARIANT_TRUE : VARIANT_FALSE); }
  void Navigate(const std::string& url) override {
    const std::wstring wide = windows::Widen(url);
    BSTR address = SysAllocStringLen(wide.data(), UINT(wide.size()));
    VARIANT empty;
    VariantInit(&empty);
    const HRESULT hr = address ? browser_->Navigate(address, &empty, &empty, &empty, &empty) : E_OUTOFMEMORY;
    SysFreeString(address);
    if (FAILED(hr)) ShellBrowser(open_).Navigate(url);
  }

 private:
  IWebBrowser2* browser_;
  OpenCall open_;
};

}  // namespace

ShellCalls ShellCalls::System() { return {CreateBrowserObject, OpenWithShell}; }

WindowsServices::WindowsServices() : WindowsServices(ShellCalls::System()) {}

WindowsServices::WindowsServices(ShellCalls calls) : calls_(std::move(calls)) {
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  com_ready_ = SUCCEEDED(hr);
}

WindowsServices::~WindowsServices() {
  if (com_ready_) CoUninitialize();
}

std::intptr_t WindowsServices::ShellExecuteA(std::uintptr_t, const std::string& operation,
                                             const std::string& file, const std::string* parameters,
                                             const std::string* directory, int show_command) {
  return calls_.open(operation, file, parameters, directory, show_command);
}

std::unique_ptr<Browser> WindowsServices::CreateBrowser() {
  void* object = com_ready_ ? calls_.create_browser_object() : nullptr;
  if (object) return std::make_unique<AutomationBrowser>(static_cast<IWebBrowser2*>(object), calls_.open);
  return std::make_unique<ShellBrowser>(calls_.open);
}

}  // namespace platform
