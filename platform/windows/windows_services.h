#pragma once
// The program's operating-system services on Windows: the real calls, with the 64-bit memory
// record and, in a 64-bit process, the system-information records put in their classic
// layouts. No <windows.h> here, so callers keep their names free of its macros.
#include <memory>
#include <string>

#include "platform/services.h"

namespace platform {

class WindowsServices : public SystemServices {
 public:
  // Initialises COM for this thread (the browser object needs it), released on destruction.
  WindowsServices();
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
  // The browser application object when the system still has it, else the shell's opener of
  // web addresses: never null.
  std::unique_ptr<Browser> CreateBrowser() override;

 private:
  bool com_ready_ = false;
};

}  // namespace platform
