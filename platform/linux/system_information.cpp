#include "platform/linux/system_information.h"

#include <time.h>
#include <unistd.h>

#include <cstring>
#include <limits>

#include "platform/linux/proc_stat.h"

namespace platform::procfs {
namespace {

constexpr std::uint64_t k100nsPerSecond = 10'000'000;

constexpr std::int64_t kCountFreshFor = 2 * 10'000'000;  // 2 s in 100-ns units

// The basic record's processor count is one byte. A machine with more processors is
// described as one of this many, and its idle time is scaled by the same ratio (in
// FillPerformance), so that idle time over processors, the share the load is made of, is
// the machine's own.
constexpr std::uint32_t kMostProcessorsInRecord = 255;

std::uint32_t ProcessorsInRecord(std::uint32_t processors) {
  return processors > kMostProcessorsInRecord ? kMostProcessorsInRecord : processors;
}

// `idle` (100-ns units) of `processors` processors as the idle time of the processors the
// record describes; never larger than `idle`, so it fits wherever `idle` does.
std::int64_t IdleInRecord(std::int64_t idle, std::uint32_t processors) {
  if (processors <= kMostProcessorsInRecord) return idle;
  // idle * 255 / processors without a product that could wrap.
  const std::int64_t n = processors;
  return idle / n * kMostProcessorsInRecord + idle % n * kMostProcessorsInRecord / n;
}

NTSTATUS FillBasic(const std::string& proc_root, void* buffer, ProcessorCountMemo* memo) {
  const std::int64_t now = MonotonicTime100ns();
  const bool fresh = memo != nullptr && memo->read_at >= 0 && now >= memo->read_at &&
                     now - memo->read_at < kCountFreshFor;
  const ProcResult<std::uint32_t> processors =
      fresh ? ProcResult<std::uint32_t>(memo->processors) : ReadProcessorCount(proc_root);
  if (memo != nullptr && !fresh && processors) *memo = {*processors, now};
  // No processor lines would make every load a division by zero: a figure we do not have,
  // not one to make up.
  if (!processors || *processors == 0) return STATUS_UNSUCCESSFUL;
  static_cast<unsigned char*>(buffer)[kNumberOfProcessorsOffset] =
      static_cast<unsigned char>(ProcessorsInRecord(*processors));
  return STATUS_SUCCESS;
}

NTSTATUS FillTimeOfDay(void* buffer) {
  const std::int64_t now = MonotonicTime100ns();
  if (now < 0) return STATUS_UNSUCCESSFUL;
  StoreInt64(buffer, kCurrentTimeOffset, now);
  return STATUS_SUCCESS;
}

NTSTATUS FillPerformance(const std::string& proc_root, void* buffer, ProcessorCountMemo* memo) {
  // The count comes with the times: the idle time is scaled by it on large machines.
  const auto stat = ReadCpuStat(proc_root);
  if (!stat) return STATUS_UNSUCCESSFUL;
  if (memo != nullptr) *memo = {stat->processors, MonotonicTime100ns()};
  const CpuTimes* times = &stat->times;
  // Time spent waiting for input or output is idle time too: the processor ran nothing.
  // The kernel moves time between the two columns, so only their sum grows steadily.
  std::uint64_t idle_ticks = 0;
  if (__builtin_add_overflow(times->idle_ticks, times->iowait_ticks, &idle_ticks)) {
    return STATUS_UNSUCCESSFUL;
  }
  const long ticks_per_second = ::sysconf(_SC_CLK_TCK);  // USER_HZ
  if (ticks_per_second <= 0) return STATUS_UNSUCCESSFUL;
  const std::int64_t idle = TicksTo100ns(idle_ticks, static_cast<std::uint64_t>(ticks_per_second));
  if (idle < 0) return STATUS_UNSUCCESSFUL;
  StoreInt64(buffer, kIdleProcessTimeOffset, IdleInRecord(idle, stat->processors));
  return STATUS_SUCCESS;
}

}  // namespace

std::int64_t MonotonicTime100ns() {
  timespec now{};
  if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0) return -1;
  return static_cast<std::int64_t>(now.tv_sec) * static_cast<std::int64_t>(k100nsPerSecond) +
         now.tv_nsec / 100;
}

std::int64_t TicksTo100ns(std::uint64_t ticks, std::uint64_t ticks_per_second) {
  if (ticks_per_second == 0) return -1;
  // Whole seconds and the remainder apart, so that no intermediate product wraps and a
  // tick rate that does not divide 10^7 still converts exactly (to the 100 ns below).
  const std::uint64_t seconds = ticks / ticks_per_second;
  const std::uint64_t rest = ticks % ticks_per_second;
  std::uint64_t whole = 0;
  std::uint64_t result = 0;
  if (__builtin_mul_overflow(seconds, k100nsPerSecond, &whole)) return -1;
  // rest < ticks_per_second, so rest * 10^7 only wraps for tick rates above 10^12.
  std::uint64_t part = 0;
  if (__builtin_mul_overflow(rest, k100nsPerSecond, &part)) return -1;
  if (__builtin_add_overflow(whole, part / ticks_per_second, &result)) return -1;
  if (result > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return -1;
  return static_cast<std::int64_t>(result);
}

NTSTATUS QuerySystemInformation(const std::string& proc_root, int info_class, void* buffer,
                                std::uint32_t length, std::uint32_t* return_length,
                                ProcessorCountMemo* memo) {
  std::uint32_t expected = 0;
  switch (info_class) {
    case SystemBasicInformation:
      expected = kBasicInformationLength;
      break;
    case SystemPerformanceInformation:
      expected = kPerformanceInformationLength;
      break;
    case SystemTimeOfDayInformation:
      expected = kTimeOfDayInformationLength;
      break;
    default:
      return STATUS_INVALID_INFO_CLASS;
  }
  if (return_length != nullptr) *return_length = expected;
  if (length != expected) return STATUS_INFO_LENGTH_MISMATCH;
  if (buffer == nullptr) return STATUS_ACCESS_VIOLATION;

  std::memset(buffer, 0, length);
  switch (info_class) {
    case SystemBasicInformation:
      return FillBasic(proc_root, buffer, memo);
    case SystemPerformanceInformation:
      return FillPerformance(proc_root, buffer, memo);
    default:
      return FillTimeOfDay(buffer);
  }
}

}  // namespace platform::procfs
