#pragma once
// The shapes in which the program calls its operating-system services. Byte counts are
// 64-bit: the classic 32-bit record clamps or wraps on machines with more than 4 GiB.
#include <cstddef>
#include <cstdint>
#include <cstring>

// <windows.h> (with <ntstatus.h>) defines the STATUS_ values as macros. Windows files include
// it after the program's own headers; this stops the other order, which would rewrite the
// names below.
#if defined(STATUS_SUCCESS) || defined(STATUS_UNSUCCESSFUL) || defined(STATUS_INVALID_INFO_CLASS) || \
    defined(STATUS_INFO_LENGTH_MISMATCH)
#error "<windows.h> is included before this header: include the program's headers first"
#endif

namespace platform {

using DWORD = std::uint32_t;
using SIZE_T = std::uint64_t;
using NTSTATUS = std::int32_t;
using HANDLE = std::uintptr_t;

struct MEMORYSTATUS {
  DWORD dwLength = sizeof(MEMORYSTATUS);
  DWORD dwMemoryLoad = 0;   // percent of physical memory in use
  SIZE_T dwTotalPhys = 0;
  SIZE_T dwAvailPhys = 0;
  SIZE_T dwTotalPageFile = 0;
  SIZE_T dwAvailPageFile = 0;
  SIZE_T dwTotalVirtual = 0;
  SIZE_T dwAvailVirtual = 0;
};

inline constexpr NTSTATUS STATUS_SUCCESS = 0;
inline constexpr NTSTATUS STATUS_UNSUCCESSFUL = NTSTATUS(0xC0000001u);
inline constexpr NTSTATUS STATUS_INVALID_INFO_CLASS = NTSTATUS(0xC0000003u);
inline constexpr NTSTATUS STATUS_INFO_LENGTH_MISMATCH = NTSTATUS(0xC0000004u);

enum SystemInformationClass : int {
  SystemBasicInformation = 0,
  SystemPerformanceInformation = 2,
  SystemTimeOfDayInformation = 3,
};

// Record lengths and the offsets of the fields the program reads; the other fields are left 0.
inline constexpr std::uint32_t kBasicInformationLength = 44;
inline constexpr std::size_t kNumberOfProcessorsOffset = 40;  // one byte
inline constexpr std::uint32_t kTimeOfDayInformationLength = 32;
inline constexpr std::size_t kCurrentTimeOffset = 8;          // 64-bit, 100-ns units
inline constexpr std::uint32_t kPerformanceInformationLength = 312;
inline constexpr std::size_t kIdleProcessTimeOffset = 0;      // 64-bit, 100-ns units
static_assert(kNumberOfProcessorsOffset < kBasicInformationLength);
static_assert(kCurrentTimeOffset + 8 <= kTimeOfDayInformationLength);
static_assert(kIdleProcessTimeOffset + 8 <= kPerformanceInformationLength);

// A record's 64-bit field in the machine's byte order, wherever the record's bytes lie.
inline std::int64_t LoadInt64(const void* record, std::size_t offset) {
  std::int64_t value = 0;
  std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
  return value;
}
inline void StoreInt64(void* record, std::size_t offset, std::int64_t value) {
  std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}

}  // namespace platform
