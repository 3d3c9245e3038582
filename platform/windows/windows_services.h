#pragma once
// The program's operating-system services on Windows: the real calls, with the 64-bit memory
// record and, in a 64-bit process, the system-information records put in their classic
// layouts. No <windows.h> here, so callers keep their names free of its macros.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/services.h"

namespace platform {

// The two system calls the links end in. Replaceable, so that a test can be a system without
// the browser application object (current Windows has none), or one whose object never comes,
// and see where the address goes. Both may be called from threads of their own.
struct ShellCalls {
  // CoCreateInstance of the browser application object: its IWebBrowser2, or null when the
  // system cannot create one. It may wait for minutes (a local server that does not start).
  std::function<void*()> create_browser_object;
  // ShellExecute, the texts UTF-8 (they reach the system as UTF-16); its HINSTANCE value.
  std::function<std::intptr_t(const std::string& operation, const std::string& file,
                              const std::string* parameters, const std::string* directory, int show_command)>
      open;
  // How long the browser object has to take the address before the shell's opener gets it.
  std::chrono::milliseconds browser_wait{std::chrono::seconds(4)};

  static ShellCalls System();
};

class WindowsServices : public SystemServices {
 public:
  // Initialises COM for this thread (the browser object needs it), released on destruction.
  WindowsServices();
  explicit WindowsServices(ShellCalls calls);
  ~WindowsServices() override;
  WindowsServices(const WindowsServices&) = delete;
  WindowsServices& operator=(const WindowsServices&) = delete;

  void GlobalMemoryStatus(MEMORYSTATUS* status) override;
  NTSTATUS NtQuerySystemInformation(int info_class, void* buffer, std::uint32_t length,
                                    std::uint32_t* return_length) override;
  HANDLE GetCurrentProcess() override;
  bool SetProcessWorkingSetSize(HANDLE process, SIZE_T minimum, SIZE_T maximum) override;
  // A 2 MiB VirtualAlloc commit for the program's blocks, freed with VirtualFree.
  std::unique_ptr<Block> CommitSpaceBlock(std::size_t chars) override;
  // The texts are UTF-8; they reach the shell as UTF-16, so that no character is lost to the
  // system's ANSI code page.
  std::intptr_t ShellExecuteA(std::uintptr_t hwnd, const std::string& operation,
                              const std::string& file, const std::string* parameters,
                              const std::string* directory, int show_command) override;
  // Returns at once, never null. Its Navigate hands the address to the browser application
  // object, created and driven on a thread of its own (in its own apartment), so the window
  // never waits for it; when the object fails, or has not taken the address within
  // `browser_wait`, the shell's opener gets it. While an object is still being asked for, a
  // new address goes straight to the shell's opener: no second wait.
  std::unique_ptr<Browser> CreateBrowser() override;
  std::optional<std::string> Utf8ToGbk(std::string_view utf8) override;

 private:
  ShellCalls calls_;
  bool com_ready_ = false;
  // A browser object is being asked for (its thread is still running).
  std::shared_ptr<std::atomic<bool>> browser_busy_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace platform
