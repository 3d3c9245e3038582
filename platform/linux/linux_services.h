#pragma once
// The program's operating-system services on Linux: /proc for the figures, madvise for the
// trim, anonymous mappings for the release's blocks, xdg-open for links.
#include <string>

#include "platform/linux/space_block.h"
#include "platform/linux/system_information.h"
#include "platform/services.h"

namespace platform {

class LinuxServices : public SystemServices {
 public:
  // `proc_root` and `cgroup_root` are where /proc and /sys/fs/cgroup are read from; tests
  // point them at fixtures. `room` tells the release's committer how much memory is left
  // to take; by default it reads it from those two roots.
  explicit LinuxServices(std::string proc_root = "/proc",
                         std::string cgroup_root = "/sys/fs/cgroup",
                         procfs::MemoryRoomSource room = nullptr);

  void GlobalMemoryStatus(MEMORYSTATUS* status) override;
  NTSTATUS NtQuerySystemInformation(int info_class, void* buffer, std::uint32_t length,
                                    std::uint32_t* return_length) override;
  HANDLE GetCurrentProcess() override;
  bool SetProcessWorkingSetSize(HANDLE process, SIZE_T minimum, SIZE_T maximum) override;
  std::unique_ptr<Block> CommitSpaceBlock(std::size_t chars) override;
  std::intptr_t ShellExecuteA(std::uintptr_t hwnd, const std::string& operation,
                              const std::string& file, const std::string* parameters,
                              const std::string* directory, int show_command) override;
  std::unique_ptr<Browser> CreateBrowser() override;
  std::optional<std::string> Utf8ToGbk(std::string_view utf8) override;

  // The pseudo-handle GetCurrentProcess returns, as on the classic system.
  static constexpr HANDLE kCurrentProcess = ~HANDLE{0};

 private:
  std::string proc_root_;
  procfs::SpaceBlockCommitter committer_;
  procfs::ProcessorCountMemo processor_memo_;
};

}  // namespace platform
