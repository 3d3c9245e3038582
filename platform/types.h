#pragma once
// The shapes in which the program calls its operating-system services. Byte counts are
// 64-bit: the classic 32-bit record clamps or wraps on machines with more than 4 GiB.
#include <cstdint>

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

// Record lengths and the offsets of the fields the program reads.
inline constexpr std::uint32_t kBasicInformationLength = 44;        // NumberOfProcessors: u8 at 40
inline constexpr std::uint32_t kTimeOfDayInformationLength = 32;    // CurrentTime: 64-bit at 8
inline constexpr std::uint32_t kPerformanceInformationLength = 312; // IdleProcessTime: 64-bit at 0

}  // namespace platform
