// Memory figures, system information, the trim and the release's blocks from the real API.
#include "platform/windows/windows_services.h"

#include <cstring>

#include "platform/windows/gbk.h"
#include "platform/windows/memory_reserve.h"
#include "platform/windows/system_records.h"
#include "platform/windows/win32_api.h"

namespace platform {
namespace {

using NtQueryFunction = LONG(WINAPI*)(int, void*, ULONG, ULONG*);

NtQueryFunction NtQuery() {
  static const NtQueryFunction f = [] {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll ? reinterpret_cast<NtQueryFunction>(
                       reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQuerySystemInformation")))
                 : nullptr;
  }();
  return f;
}

std::uint32_t ClassicLength(int info_class) {
  switch (info_class) {
    case SystemBasicInformation: return kBasicInformationLength;
    case SystemPerformanceInformation: return kPerformanceInformationLength;
    case SystemTimeOfDayInformation: return kTimeOfDayInformationLength;
    default: return 0;
  }
}

// A block of the release in its own commit: VirtualFree gives its pages straight back.
class VirtualBlock final : public Block {
 public:
  explicit VirtualBlock(void* base) : base_(base) {}
  ~VirtualBlock() override { VirtualFree(base_, 0, MEM_RELEASE); }
  VirtualBlock(const VirtualBlock&) = delete;
  VirtualBlock& operator=(const VirtualBlock&) = delete;

 private:
  void* base_;
};

}  // namespace

void WindowsServices::GlobalMemoryStatus(MEMORYSTATUS* status) {
  if (status == nullptr) return;
  MEMORYSTATUSEX ex{};
  ex.dwLength = sizeof ex;
  *status = MEMORYSTATUS{};
  if (!GlobalMemoryStatusEx(&ex)) return;
  status->dwMemoryLoad = ex.dwMemoryLoad;
  status->dwTotalPhys = ex.ullTotalPhys;
  status->dwAvailPhys = ex.ullAvailPhys;
  status->dwTotalPageFile = ex.ullTotalPageFile;
  status->dwAvailPageFile = ex.ullAvailPageFile;
  status->dwTotalVirtual = ex.ullTotalVirtual;
  status->dwAvailVirtual = ex.ullAvailVirtual;
}

NTSTATUS WindowsServices::NtQuerySystemInformation(int info_class, void* buffer, std::uint32_t length,
                                                   std::uint32_t* return_length) {
  const std::uint32_t classic = ClassicLength(info_class);
  if (classic == 0) return STATUS_INVALID_INFO_CLASS;
  if (length != classic || buffer == nullptr) return STATUS_INFO_LENGTH_MISMATCH;
  if (info_class == SystemPerformanceInformation) {
    // Of this record the program reads the idle time alone, and the system's whole record
    // also takes a reading of memory: with the tick's own memory status, two a tick (under
    // Wine each opens /proc/meminfo and /proc/uptime). The idle time is the processors'
    // idle times summed, which the system hands over by themselves; the rest stays zero.
    FILETIME idle{}, kernel{}, user{};
    if (!GetSystemTimes(&idle, &kernel, &user)) return STATUS_UNSUCCESSFUL;
    const std::uint64_t idle_time = (std::uint64_t(idle.dwHighDateTime) << 32) | idle.dwLowDateTime;
    std::memset(buffer, 0, classic);
    std::memcpy(static_cast<unsigned char*>(buffer) + kIdleProcessTimeOffset, &idle_time, sizeof idle_time);
    if (return_length) *return_length = classic;
    return STATUS_SUCCESS;
  }
  const NtQueryFunction query = NtQuery();
  if (query == nullptr) return STATUS_UNSUCCESSFUL;
  // The basic record has pointer-sized fields, and the system wants the buffer of exactly
  // its own layout.
  alignas(8) unsigned char native[1024] = {};
  const bool wide_basic = info_class == SystemBasicInformation && sizeof(void*) == 8;
  const ULONG ask = wide_basic ? ULONG(windows::kNativeBasicInformation64Length) : ULONG(classic);
  ULONG got = 0;
  const NTSTATUS status = query(info_class, native, ask, &got);
  if (status != STATUS_SUCCESS) return status;
  if (wide_basic) {
    windows::ClassicBasicInformation(native, static_cast<unsigned char*>(buffer));
  } else {
    std::memcpy(buffer, native, classic);
  }
  if (return_length) *return_length = classic;
  return STATUS_SUCCESS;
}

HANDLE WindowsServices::GetCurrentProcess() { return reinterpret_cast<HANDLE>(::GetCurrentProcess()); }

bool WindowsServices::SetProcessWorkingSetSize(HANDLE process, SIZE_T minimum, SIZE_T maximum) {
  return ::SetProcessWorkingSetSize(reinterpret_cast<::HANDLE>(process), ::SIZE_T(minimum), ::SIZE_T(maximum)) != 0;
}

std::unique_ptr<Block> WindowsServices::CommitSpaceBlock(std::size_t chars) {
  if (chars == 0 || chars > SIZE_MAX / 2) return nullptr;
  const std::size_t bytes = chars * 2;
  MEMORYSTATUSEX ex{};
  ex.dwLength = sizeof ex;
  if (!GlobalMemoryStatusEx(&ex) ||
      !windows::RoomForBlock(ex.ullTotalPhys, ex.ullAvailPageFile, bytes))
    return nullptr;
  void* base = VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (base == nullptr) return nullptr;
  auto block = std::make_unique<VirtualBlock>(base);
  // Written in full, so that every page is really taken from the system.
  char16_t* text = static_cast<char16_t*>(base);
  for (std::size_t i = 0; i < chars; ++i) text[i] = u' ';
  return block;
}

std::optional<std::string> WindowsServices::Utf8ToGbk(std::string_view utf8) { return windows::Utf8ToGbk(utf8); }

}  // namespace platform
