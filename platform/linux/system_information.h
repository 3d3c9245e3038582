#pragma once
// NtQuerySystemInformation's three records, filled from /proc and the monotonic clock.
#include <cstdint>
#include <string>

#include "platform/types.h"

namespace platform::procfs {

// Fills `buffer` with the record of `info_class` (0, 2 or 3; see platform/types.h for the
// lengths and the fields filled; every other byte is 0):
//   STATUS_INVALID_INFO_CLASS    for any other class;
//   STATUS_INFO_LENGTH_MISMATCH  when `length` is not the record's length (the record's
//                                length is still stored in `*return_length`);
//   STATUS_ACCESS_VIOLATION      for a null buffer;
//   STATUS_UNSUCCESSFUL          when /proc cannot be read or does not give a figure that
//                                fits the record.
// `return_length` may be null. A machine with more than 255 processors, which the basic
// record's byte cannot count, is described as 255 processors whose idle time is the real idle
// time scaled by 255 over the real count, so the load computed from the two is the real one.
// With `memo`, the performance record's reading of /proc/stat also remembers the processor
// count, and the basic record uses a count remembered less than two seconds ago instead of a
// reading of its own (processors come and go rarely; the sampler asks for both every second).
struct ProcessorCountMemo {
  std::uint32_t processors = 0;
  std::int64_t read_at = -1;  // MonotonicTime100ns of the reading; -1 for none
};
NTSTATUS QuerySystemInformation(const std::string& proc_root, int info_class, void* buffer,
                                std::uint32_t length, std::uint32_t* return_length,
                                ProcessorCountMemo* memo = nullptr);

// The NT status for an invalid buffer address.
inline constexpr NTSTATUS STATUS_ACCESS_VIOLATION = NTSTATUS(0xC0000005u);

// Monotonic time in 100-ns units: it never goes back, and it stops during suspend as the
// processors' idle time does, so the two can be compared.
std::int64_t MonotonicTime100ns();

// `ticks` of `ticks_per_second` in 100-ns units, or -1 when the result would not fit the
// record's signed 64-bit field.
std::int64_t TicksTo100ns(std::uint64_t ticks, std::uint64_t ticks_per_second);

}  // namespace platform::procfs
