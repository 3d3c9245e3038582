/*
 * Answers the program's system calls by forwarding them to the procfs, spawn and posix helpers,
 * adding little beyond argument checks. What lasts between calls is the proc root, the block
 * committer and the processor count memo, all held by the object.
 */
#include "platform/linux/linux_services.h"

#include <utility>

#include "platform/linux/memory_status.h"
#include "platform/linux/shell_open.h"
#include "platform/linux/system_information.h"
#include "platform/linux/working_set_trim.h"
#include "platform/posix/gbk_iconv.h"

namespace platform {

// The default room source reads proc_root_, the member, because the parameter has been moved from
// by then. This relies on proc_root_ being declared before committer_, since members are
// initialised in declaration order.
LinuxServices::LinuxServices(std::string proc_root, std::string cgroup_root,
                             procfs::MemoryRoomSource room)
    : proc_root_(std::move(proc_root)),
      committer_(room ? std::move(room)
                      : procfs::ProcMemoryRoom(proc_root_, std::move(cgroup_root))) {}

void LinuxServices::GlobalMemoryStatus(MEMORYSTATUS* status) {
  if (status != nullptr) procfs::FillMemoryStatus(proc_root_, status);
}

NTSTATUS LinuxServices::NtQuerySystemInformation(int info_class, void* buffer, std::uint32_t length,
                                                 std::uint32_t* return_length) {
  // The same memo goes into each query, so what one call stores there is at hand for the next.
  return procfs::QuerySystemInformation(proc_root_, info_class, buffer, length, return_length, &processor_memo_);
}

HANDLE LinuxServices::GetCurrentProcess() { return kCurrentProcess; }

bool LinuxServices::SetProcessWorkingSetSize(HANDLE process, SIZE_T minimum, SIZE_T maximum) {
  // Only our own process, and only the "take all you can" form: Linux has no working-set
  // bounds to set.
  constexpr SIZE_T kTrim = ~SIZE_T{0};
  // Both bounds must be all ones, which is -1 converted to SIZE_T; a real size in either is
  // refused without trimming.
  if (process != kCurrentProcess || minimum != kTrim || maximum != kTrim) return false;
  procfs::TrimWorkingSet();
  return true;
}

std::unique_ptr<Block> LinuxServices::CommitSpaceBlock(std::size_t chars) {
  return committer_.Commit(chars);
}

std::intptr_t LinuxServices::ShellExecuteA(std::uintptr_t /*hwnd*/, const std::string& operation,
                                           const std::string& file,
                                           const std::string* /*parameters*/,
                                           const std::string* directory, int /*show_command*/) {
  // The window, parameters and show command are dropped; only these three reach the opener.
  return spawn::ShellOpen(operation, file, directory);
}

std::unique_ptr<Browser> LinuxServices::CreateBrowser() {
  return std::make_unique<spawn::OpenerBrowser>();
}

std::optional<std::string> LinuxServices::Utf8ToGbk(std::string_view utf8) { return posix::Utf8ToGbk(utf8); }

}  // namespace platform
