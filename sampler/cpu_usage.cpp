#include "sampler/cpu_usage.h"

#include <cstring>
#include <limits>
#include <optional>

namespace {

using platform::kBasicInformationLength;
using platform::kCurrentTimeOffset;
using platform::kIdleProcessTimeOffset;
using platform::kNumberOfProcessorsOffset;
using platform::kPerformanceInformationLength;
using platform::kTimeOfDayInformationLength;

// The idle counter grows in steps of one scheduler tick of one processor (10 ms at the usual
// 100 ticks a second on Linux, 15.6 ms on Windows). Over an interval shorter than one such
// step the idle growth is 0 or a whole step, so the share computed from it is 100 % or
// nonsense: such an interval carries no figure. The first tick runs within microseconds of
// the sampler's construction, which would otherwise show a busy machine for a second.
constexpr std::int64_t kShortestInterval = 100'000;  // 10 ms in 100-ns units

// The records, on the stack of each call; only one field of each is read.
struct Records {
  alignas(8) unsigned char basic[kBasicInformationLength];
  alignas(8) unsigned char time_of_day[kTimeOfDayInformationLength];
  alignas(8) unsigned char performance[kPerformanceInformationLength];
};

bool Query(platform::SystemServices& services, int info_class, unsigned char* record,
           std::uint32_t length) {
  return services.NtQuerySystemInformation(info_class, record, length, nullptr) ==
         platform::STATUS_SUCCESS;
}

template <typename Counter>
Counter CounterAt(const unsigned char* record, std::size_t offset) {
  Counter counter;
  std::memcpy(counter.data(), record + offset, counter.size());
  return counter;
}

// Steps 3 to 9 of the measurement: empty when a figure leaves CURRENCY's range.
std::optional<std::int32_t> Load(CURRENCY idle, CURRENCY old_idle, CURRENCY system,
                                 CURRENCY old_system, unsigned processors) {
  std::optional<CURRENCY> d_idle = idle.Minus(old_idle);
  const std::optional<CURRENCY> d_system = system.Minus(old_system);
  if (!d_idle || !d_system) return std::nullopt;
  // The idle fraction, 0 to n, rounded to four decimals: this rounding is part of the
  // result. With no time passed, the raw difference is kept instead of dividing by 0.
  if (d_system->raw() != 0) {
    d_idle = CURRENCY::FromDouble(d_idle->ToDouble() / d_system->ToDouble());
    if (!d_idle) return std::nullopt;
  }
  const std::optional<CURRENCY> percent = d_idle->Times(100);
  if (!percent) return std::nullopt;
  const double p = percent->ToDouble();
  const double n = static_cast<double>(processors);
  // Round 100 - p / n to a whole number, halves up, in the steps the value is defined by.
  double w = 100.0 - p / n;
  w = w + 0.5;
  const std::optional<CURRENCY> v = CURRENCY::FromDouble(w);
  if (!v) return std::nullopt;
  const std::int64_t result = v->IntegerPart();
  if (result < std::numeric_limits<std::int32_t>::min() ||
      result > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(result);
}

}  // namespace

clsCpuUsage::clsCpuUsage(platform::SystemServices& services) : services_(services) {
  Records records;
  if (!Query(services_, platform::SystemTimeOfDayInformation, records.time_of_day,
             kTimeOfDayInformationLength)) {
    return;
  }
  if (!Query(services_, platform::SystemPerformanceInformation, records.performance,
             kPerformanceInformationLength)) {
    return;
  }
  m_OldIdle = CounterAt<Counter>(records.performance, kIdleProcessTimeOffset);
  m_OldSystem = CounterAt<Counter>(records.time_of_day, kCurrentTimeOffset);
}

CURRENCY clsCpuUsage::LiToCur(const Counter& counter) {
  std::int64_t raw = 0;
  std::memcpy(&raw, counter.data(), sizeof raw);
  return CURRENCY::FromRaw(raw);
}

std::int32_t clsCpuUsage::GetCPUUsage() {
  std::int32_t result = -1;
  Records records;
  if (!Query(services_, platform::SystemBasicInformation, records.basic, kBasicInformationLength) ||
      !Query(services_, platform::SystemTimeOfDayInformation, records.time_of_day,
             kTimeOfDayInformationLength) ||
      !Query(services_, platform::SystemPerformanceInformation, records.performance,
             kPerformanceInformationLength)) {
    return result;
  }
  const Counter idle = CounterAt<Counter>(records.performance, kIdleProcessTimeOffset);
  const Counter system = CounterAt<Counter>(records.time_of_day, kCurrentTimeOffset);
  const unsigned processors = records.basic[kNumberOfProcessorsOffset];

  // Too short to measure: reported as a failed sample is, and the base stays, so the next
  // call measures the whole time since it.
  const std::optional<CURRENCY> elapsed = LiToCur(system).Minus(LiToCur(m_OldSystem));
  if (elapsed && elapsed->raw() >= 0 && elapsed->raw() < kShortestInterval) return result;

  result =
      Load(LiToCur(idle), LiToCur(m_OldIdle), LiToCur(system), LiToCur(m_OldSystem), processors)
          .value_or(-1);

  m_OldIdle = idle;
  m_OldSystem = system;
  return result;
}
