// Links: the shell opens mail addresses and web pages; the donation page goes to the browser
// application object, or to the shell where the system no longer has that object.
//
// Creating that object starts a local server, and the call waits until it answers: minutes,
// where the server does not start (under Wine the system's RPC service fails to, and the
// call returns after about four). Made on the window's thread, that froze the window, its
// tick and its input for as long. So the object is made and driven on a thread of its own
// with an apartment of its own, and a second thread gives it a bounded time: the address goes
// to the shell's opener when the object fails or is late. A late object is let go unused.
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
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

void OpenPage(const OpenCall& open, const std::string& url) { open("open", url, nullptr, nullptr, SW_SHOWNORMAL); }

// One address on its way to the browser object, shared by the thread that asks for the object
// and the one that keeps its time.
struct BrowserRequest {
  ShellCalls calls;
  std::string url;
  bool visible = false;
  std::shared_ptr<std::atomic<bool>> busy;

  std::mutex lock;
  std::condition_variable answered;
  enum class Outcome { kPending, kNavigated, kFailed } outcome = Outcome::kPending;
  bool given_up = false;  // the time is over: the shell has the address, a late object goes unused
};

// The object's thread: an apartment of its own, the object made, shown and sent the address.
void AskBrowserObject(const std::shared_ptr<BrowserRequest>& r) {
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  auto* browser = SUCCEEDED(init) ? static_cast<IWebBrowser2*>(r->calls.create_browser_object()) : nullptr;
  bool late = false;
  {
    std::lock_guard<std::mutex> hold(r->lock);
    late = r->given_up;
  }
  auto outcome = BrowserRequest::Outcome::kFailed;
  if (browser != nullptr && !late) {
    browser->put_Visible(r->visible ? VARIANT_TRUE : VARIANT_FALSE);
    const std::wstring wide = windows::Widen(r->url);
    BSTR address = SysAllocStringLen(wide.data(), UINT(wide.size()));
    VARIANT empty;
    VariantInit(&empty);
    const HRESULT hr = address ? browser->Navigate(address, &empty, &empty, &empty, &empty) : E_OUTOFMEMORY;
    SysFreeString(address);
    if (SUCCEEDED(hr)) outcome = BrowserRequest::Outcome::kNavigated;
  }
  // Let go, never closed: the browser's window stays with the user.
  if (browser != nullptr) browser->Release();
  if (SUCCEEDED(init)) CoUninitialize();
  {
    std::lock_guard<std::mutex> hold(r->lock);
    if (r->outcome == BrowserRequest::Outcome::kPending) r->outcome = outcome;
    // Before the answer: whoever sees it may ask for an object again at once.
    r->busy->store(false);
  }
  r->answered.notify_all();
}

// The timekeeper: waits for the object's answer for a bounded time, and hands the address to
// the shell's opener when the object failed or did not answer.
void KeepBrowserTime(const std::shared_ptr<BrowserRequest>& r) {
  bool to_shell = false;
  {
    std::unique_lock<std::mutex> hold(r->lock);
    r->answered.wait_for(hold, r->calls.browser_wait,
                         [&] { return r->outcome != BrowserRequest::Outcome::kPending; });
    to_shell = r->outcome != BrowserRequest::Outcome::kNavigated;
    r->given_up = true;
  }
  if (!to_shell) return;
  // The shell may hand the address to a COM handler of its own.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  OpenPage(r->calls.open, r->url);
  if (SUCCEEDED(init)) CoUninitialize();
}

// The address handed to whatever the shell opens web pages with.
class ShellBrowser final : public Browser {
 public:
  explicit ShellBrowser(OpenCall open) : open_(std::move(open)) {}
  void SetVisible(bool) override {}
  void Navigate(const std::string& url) override { OpenPage(open_, url); }

 private:
  OpenCall open_;
};

// The browser object, asked for off the window's thread when the address is known.
class DeferredBrowser final : public Browser {
 public:
  DeferredBrowser(ShellCalls calls, std::shared_ptr<std::atomic<bool>> busy)
      : calls_(std::move(calls)), busy_(std::move(busy)) {}

  void SetVisible(bool visible) override { visible_ = visible; }
  void Navigate(const std::string& url) override {
    // An object still being asked for: this address waits for no second one.
    if (busy_->exchange(true)) {
      OpenPage(calls_.open, url);
      return;
    }
    auto r = std::make_shared<BrowserRequest>();
    r->calls = calls_;
    r->url = url;
    r->visible = visible_;
    r->busy = busy_;
    try {
      std::thread(AskBrowserObject, r).detach();
    } catch (const std::system_error&) {
      busy_->store(false);
      OpenPage(calls_.open, url);
      return;
    }
    try {
      std::thread(KeepBrowserTime, r).detach();
    } catch (const std::system_error&) {
      // No one to keep the time: the shell takes the address now, and the object, if it
      // comes, goes unused.
      {
        std::lock_guard<std::mutex> hold(r->lock);
        r->given_up = true;
      }
      OpenPage(calls_.open, url);
    }
  }

 private:
  ShellCalls calls_;
  std::shared_ptr<std::atomic<bool>> busy_;
  bool visible_ = false;
};

}  // namespace

ShellCalls ShellCalls::System() { return {CreateBrowserObject, OpenWithShell}; }

WindowsServices::WindowsServices() : WindowsServices(ShellCalls::System()) {}

WindowsServices::WindowsServices(ShellCalls calls) : calls_(std::move(calls)) {
  // The shell's opener runs on this thread for the other links.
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
  return std::make_unique<DeferredBrowser>(calls_, browser_busy_);
}

}  // namespace platform
