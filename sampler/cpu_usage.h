#pragma once
// clsCpuUsage: the whole machine's processor load between two samples, from the idle time
// of all processors and the system time.
#include <array>
#include <cstdint>

#include "platform/services.h"
#include "sampler/currency.h"

class clsCpuUsage {
 public:
  // Takes the first sample; when a query fails, both counters stay 0 and the first
  // successful GetCPUUsage measures over the counters' whole lives.
  explicit clsCpuUsage(platform::SystemServices& services);

  // The load in whole percent since the previous successful sample, rounded half up and not
  // clamped (idle time growing faster than the processors can idle gives a negative value).
  // -1 when a query fails; the previous sample is then kept. -1 as well when the counters
  // are so far apart that the arithmetic leaves CURRENCY's range (or the result a 32-bit
  // one), where the classic type would have raised an overflow error; that sample still
  // becomes the base, so the next call measures normally again. -1 also for an interval
  // shorter than the idle counter can resolve (10 ms); that sample does not become the base.
  std::int32_t GetCPUUsage();

 private:
  // A 64-bit counter as the system delivers it: 8 raw bytes.
  using Counter = std::array<unsigned char, 8>;

  // The counter's bytes unchanged as a CURRENCY: a count of 100-ns units becomes
  // milliseconds with four decimals, exactly.
  static CURRENCY LiToCur(const Counter& counter);

  platform::SystemServices& services_;
  Counter m_OldIdle{};
  Counter m_OldSystem{};
};
