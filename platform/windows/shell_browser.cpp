// Links: the shell opens mail addresses and web pages; the donation page goes to the browser
// application object, or to the shell where the system no longer has that object.
#include <string>

#include "platform/windows/wide_text.h"
#include "platform/windows/windows_services.h"
#include "platform/windows/win32_api.h"

#include <exdisp.h>
#include <objbase.h>
#include <oleauto.h>
#include <shellapi.h>

namespace platform {
namespace {

std::intptr_t OpenWithShell(HWND owner, const std::string& operation, const std::string& file,
                            const std::string* parameters, const std::string* directory, int show) {
  const std::wstring op = windows::Widen(operation), target = windows::Widen(file);
  const std::wstring params = parameters ? windows::Widen(*parameters) : std::wstring();
  const std::wstring dir = directory ? windows::Widen(*directory) : std::wstring();
  HINSTANCE result = ShellExecuteW(owner, operation.empty() ? nullptr : op.c_str(), target.c_str(),
                                   parameters ? params.c_str() : nullptr,
                                   directory ? dir.c_str() : nullptr, show);
  return reinterpret_cast<std::intptr_t>(result);
}

// The address handed to whatever the shell opens web pages with.
class ShellBrowser final : public Browser {
 public:
  void SetVisible(bool) override {}
  void Navigate(const std::string& url) override { OpenWithShell(nullptr, "open", url, nullptr, nullptr, SW_SHOWNORMAL); }
};

// The browser application object, one new window per object. Navigate falls back to the shell
// when the object refuses the address, so the page always opens somewhere.
class AutomationBrowser final : public Browser {
 public:
  explicit AutomationBrowser(IWebBrowser2* browser) : browser_(browser) {}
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
    if (FAILED(hr)) ShellBrowser().Navigate(url);
  }

 private:
  IWebBrowser2* browser_;
};

}  // namespace

WindowsServices::WindowsServices() {
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  com_ready_ = SUCCEEDED(hr);
}

WindowsServices::~WindowsServices() {
  if (com_ready_) CoUninitialize();
}

std::intptr_t WindowsServices::ShellExecuteA(std::uintptr_t, const std::string& operation,
                                             const std::string& file, const std::string* parameters,
                                             const std::string* directory, int show_command) {
  // The toolkit's window handles are not the system's; the shell needs no owner window.
  return OpenWithShell(nullptr, operation, file, parameters, directory, show_command);
}

std::unique_ptr<Browser> WindowsServices::CreateBrowser() {
  IWebBrowser2* browser = nullptr;
  if (com_ready_ &&
      SUCCEEDED(CoCreateInstance(CLSID_InternetExplorer, nullptr, CLSCTX_LOCAL_SERVER, IID_IWebBrowser2,
                                 reinterpret_cast<void**>(&browser))) &&
      browser != nullptr)
    return std::make_unique<AutomationBrowser>(browser);
  return std::make_unique<ShellBrowser>();
}

}  // namespace platform
