#pragma once
// The operating-system services the program calls, as one interface: a real version per
// platform (platform/linux, platform/windows), fakes in the tests, and ServicesWrapper
// (services_wrapper.h) for a test that changes one call of a real version. Each method says
// what happens on failure.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace platform {

// One committed block of the memory release; freeing it gives its pages back at once.
class Block {
 public:
  virtual ~Block() = default;
};

// The platform's web browser application object: a new window each time one is created.
class Browser {
 public:
  virtual ~Browser() = default;
  virtual void SetVisible(bool visible) = 0;
  virtual void Navigate(const std::string& url) = 0;  // failures are silent
};

class SystemServices {
 public:
  virtual ~SystemServices() = default;

  // Fills `status`; never fails (a figure it cannot read is 0).
  virtual void GlobalMemoryStatus(MEMORYSTATUS* status) = 0;

  // Fills `buffer` with the record of `info_class`; `length` must be the record's exact
  // length. STATUS_SUCCESS, or a failure status (wrong length, unknown class, unreadable
  // source) with the buffer's contents unspecified.
  virtual NTSTATUS NtQuerySystemInformation(int info_class, void* buffer, std::uint32_t length,
                                            std::uint32_t* return_length) = 0;

  virtual HANDLE GetCurrentProcess() = 0;
  // Trims the process's working set when both sizes are (SIZE_T)-1. Returns false on failure.
  virtual bool SetProcessWorkingSetSize(HANDLE process, SIZE_T minimum, SIZE_T maximum) = 0;

  // Commits and writes a block of `chars` 16-bit space characters. Empty when the block
  // cannot be had: the allocation failed, or it would take the system below its safety reserve.
  virtual std::unique_ptr<Block> CommitSpaceBlock(std::size_t chars) = 0;

  // Hands `file` to the desktop's opener; never through a shell, never waits. The result is a
  // value above 32 on success, as the classic call returns.
  virtual std::intptr_t ShellExecuteA(std::uintptr_t hwnd, const std::string& operation,
                                      const std::string& file, const std::string* parameters,
                                      const std::string* directory, int show_command) = 0;

  // A new browser window object; null when none can be created.
  virtual std::unique_ptr<Browser> CreateBrowser() = 0;

  // `utf8` in GBK (code page 936); empty when a character has no GBK form or the text is not
  // valid UTF-8.
  virtual std::optional<std::string> Utf8ToGbk(std::string_view utf8) = 0;
};

}  // namespace platform
