#pragma once
// ServicesWrapper: system services that pass every call on to another implementation. A test
// derives from it and overrides the one call it changes (a clock of its own, a failure),
// keeping the real behaviour of the rest without writing it out again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services.h"

namespace platform {

class ServicesWrapper : public SystemServices {
 public:
  // `target` must outlive the wrapper.
  explicit ServicesWrapper(SystemServices& target) : target_(target) {}

  SystemServices& target() { return target_; }

  void GlobalMemoryStatus(MEMORYSTATUS* status) override { target_.GlobalMemoryStatus(status); }
  NTSTATUS NtQuerySystemInformation(int info_class, void* buffer, std::uint32_t length,
                                    std::uint32_t* return_length) override {
    return target_.NtQuerySystemInformation(info_class, buffer, length, return_length);
  }
  HANDLE GetCurrentProcess() override { return target_.GetCurrentProcess(); }
  bool SetProcessWorkingSetSize(HANDLE process, SIZE_T minimum, SIZE_T maximum) override {
    return target_.SetProcessWorkingSetSize(process, minimum, maximum);
  }
  std::unique_ptr<Block> CommitSpaceBlock(std::size_t chars) override { return target_.CommitSpaceBlock(chars); }
  std::intptr_t ShellExecuteA(std::uintptr_t hwnd, const std::string& operation, const std::string& file,
                              const std::string* parameters, const std::string* directory,
                              int show_command) override {
    return target_.ShellExecuteA(hwnd, operation, file, parameters, directory, show_command);
  }
  std::unique_ptr<Browser> CreateBrowser() override { return target_.CreateBrowser(); }
  std::optional<std::string> Utf8ToGbk(std::string_view utf8) override { return target_.Utf8ToGbk(utf8); }

 private:
  SystemServices& target_;
};

}  // namespace platform
