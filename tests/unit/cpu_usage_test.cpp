// clsCpuUsage against scripted system records, and the CURRENCY arithmetic it rounds in.
#include "sampler/cpu_usage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "sampler/currency.h"
#include "tests/support/fake_services.h"

namespace {

using fakes::FakeServices;
using fakes::NtAnswer;
using platform::SystemBasicInformation;
using platform::SystemPerformanceInformation;
using platform::SystemTimeOfDayInformation;

constexpr int kNone = -1;

// The first sample, taken by the constructor.
void QueueConstruction(FakeServices& services, std::int64_t idle, std::int64_t system) {
  services.QueueNt(SystemTimeOfDayInformation, NtAnswer::TimeOfDay(system));
  services.QueueNt(SystemPerformanceInformation, NtAnswer::Performance(idle));
}

// One GetCPUUsage's records; `failing` answers a failure instead of its record.
void QueueSample(FakeServices& services, std::uint8_t processors, std::int64_t idle,
                 std::int64_t system, int failing = kNone) {
  const auto answer = [&](int info_class, NtAnswer record) {
    services.QueueNt(info_class, info_class == failing ? NtAnswer::Failure() : std::move(record));
  };
  answer(SystemBasicInformation, NtAnswer::Basic(processors));
  answer(SystemTimeOfDayInformation, NtAnswer::TimeOfDay(system));
  answer(SystemPerformanceInformation, NtAnswer::Performance(idle));
}

struct LoadCase {
  const char* name;
  std::uint8_t processors;
  std::int64_t d_idle;    // growth of the idle counter, 100-ns units
  std::int64_t d_system;  // growth of the system time
  int failing;            // the query that fails, or kNone
  std::int32_t expected;
};

TEST(CpuUsage, LoadBetweenTwoSamples) {
  // Counters as an up-and-running machine has them, so that a sampler which forgot the
  // old sample would be far off.
  constexpr std::int64_t kIdle = 81'234'567'890'123;
  constexpr std::int64_t kSystem = 133'456'789'012'345'678;
  const LoadCase cases[] = {
      {"fraction 1.5 of two processors", 2, 15'000'000, 10'000'000, kNone, 25},
      // 0.505004 is rounded to 0.5050 first: 100 - 50.5 + 0.5 = 50, not 49.
      {"idle fraction rounded to four decimals", 1, 5'050'040, 10'000'000, kNone, 50},
      // Intervals the idle counter cannot resolve (one tick is 10 ms) carry no figure.
      {"no growth of either counter", 1, 0, 0, kNone, -1},
      {"microseconds, no idle growth", 4, 0, 30, kNone, -1},
      {"just under 10 ms, a whole tick of idle", 1, 100'000, 99'999, kNone, -1},
      {"exactly 10 ms", 1, 50'000, 100'000, kNone, 50},
      {"a failed query", 2, 15'000'000, 10'000'000, SystemTimeOfDayInformation, -1},
      // Fraction 1.0100 of one processor: 100 - 101 + 0.5 = -0.5, whose integer part is -1.
      {"idle growing faster than the processors", 1, 10'100'000, 10'000'000, kNone, -1},
      {"all idle", 4, 40'000'000, 10'000'000, kNone, 0},
      {"a half rounds up", 1, 9'950'000, 10'000'000, kNone, 1},  // 100 - 99.5 = 0.5 -> 1
      {"no processors reported", 0, 5'000'000, 10'000'000, kNone, -1},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServices services;
    QueueConstruction(services, kIdle, kSystem);
    clsCpuUsage sampler(services);
    QueueSample(services, c.processors, kIdle + c.d_idle, kSystem + c.d_system, c.failing);
    EXPECT_EQ(sampler.GetCPUUsage(), c.expected);
  }
}

TEST(CpuUsage, EachSampleDividesByTheProcessorsOfItsOwnReading) {
  // Processors brought on line between samples: each second's idle time is shared out over
  // the processors the machine has now, not over those it had when the sampler began.
  FakeServices services;
  QueueConstruction(services, 100, 200);
  clsCpuUsage sampler(services);
  QueueSample(services, 2, 100 + 15'000'000, 200 + 10'000'000);
  EXPECT_EQ(sampler.GetCPUUsage(), 25);  // 1.5 of 2 processors idle
  QueueSample(services, 4, 100 + 45'000'000, 200 + 20'000'000);
  EXPECT_EQ(sampler.GetCPUUsage(), 25);  // 3 of 4
  QueueSample(services, 1, 100 + 45'000'000 + 2'500'000, 200 + 30'000'000);
  EXPECT_EQ(sampler.GetCPUUsage(), 75);  // a quarter of the one left
}

class CpuUsageFailure : public testing::TestWithParam<int> {};

// After a failure in any of the three queries, the next call measures from the last
// successful sample, not from what the failed call had read before it stopped.
TEST_P(CpuUsageFailure, NextCallMeasuresFromTheSampleBeforeTheFailure) {
  const int failing = GetParam();
  FakeServices services;
  QueueConstruction(services, 1'000'000'000, 5'000'000'000);
  clsCpuUsage sampler(services);

  // The failed call's other records carry figures that would give a different load.
  QueueSample(services, 2, 1'004'000'000, 5'002'000'000, failing);
  EXPECT_EQ(sampler.GetCPUUsage(), -1);
  // It stopped at the failing query.
  const std::vector<int> order{0, 3, 2};
  std::vector<int> asked(services.nt_calls.begin() + 2, services.nt_calls.end());
  std::vector<int> expected_asked;
  for (const int info_class : order) {
    expected_asked.push_back(info_class);
    if (info_class == failing) break;
  }
  EXPECT_EQ(asked, expected_asked);
  services.nt_queue.clear();

  QueueSample(services, 2, 1'000'000'000 + 15'000'000, 5'000'000'000 + 10'000'000);
  EXPECT_EQ(sampler.GetCPUUsage(), 25);
  // And that success is the new base.
  QueueSample(services, 1, 1'015'000'000 + 5'050'040, 5'010'000'000 + 10'000'000);
  EXPECT_EQ(sampler.GetCPUUsage(), 50);
}

INSTANTIATE_TEST_SUITE_P(EachQuery, CpuUsageFailure,
                         testing::Values(SystemBasicInformation, SystemTimeOfDayInformation,
                                         SystemPerformanceInformation),
                         [](const testing::TestParamInfo<int>& param) {
                           return "Class" + std::to_string(param.param);
                         });

TEST(CpuUsage, SteadyLoadOfTheFakeReadsBackAsScripted) {
  for (const int percent : {0, 1, 37, 50, 99, 100}) {
    SCOPED_TRACE(percent);
    FakeServices services;
    services.SetSteadyLoad(4, percent);
    clsCpuUsage sampler(services);
    EXPECT_EQ(sampler.GetCPUUsage(), percent);
    EXPECT_EQ(sampler.GetCPUUsage(), percent);
  }
}

TEST(CpuUsage, FailedConstructionMeasuresFromZero) {
  // Either query failing leaves both counters 0. When only the second fails, the first's
  // time must not be kept either, or the first measurement would mix a real base with a
  // zero one.
  for (const int failing : {SystemTimeOfDayInformation, SystemPerformanceInformation}) {
    SCOPED_TRACE(failing);
    FakeServices services;
    services.QueueNt(SystemTimeOfDayInformation, failing == SystemTimeOfDayInformation
                                                     ? NtAnswer::Failure()
                                                     : NtAnswer::TimeOfDay(4'000'000));
    services.QueueNt(SystemPerformanceInformation, failing == SystemPerformanceInformation
                                                       ? NtAnswer::Failure()
                                                       : NtAnswer::Performance(3'000'000));
    clsCpuUsage sampler(services);
    services.nt_queue.clear();
    QueueSample(services, 2, 15'000'000, 10'000'000);
    EXPECT_EQ(sampler.GetCPUUsage(), 25);
  }
}

TEST(CpuUsage, CountersTooFarApartGiveMinusOneAndBecomeTheBase) {
  FakeServices services;
  QueueConstruction(services, std::numeric_limits<std::int64_t>::min(), 0);
  clsCpuUsage sampler(services);
  // The idle difference does not fit 64 bits: -1, where the classic type would have
  // stopped the program with an overflow error.
  QueueSample(services, 1, std::numeric_limits<std::int64_t>::max(), 10'000'000);
  EXPECT_EQ(sampler.GetCPUUsage(), -1);
  // That sample is the base: a second later, an idle counter that fell by about 2^62 gives an
  // idle fraction whose load leaves the 32-bit result.
  QueueSample(services, 1, std::numeric_limits<std::int64_t>::max() / 2 + 1, 20'000'000);
  EXPECT_EQ(sampler.GetCPUUsage(), -1);
  QueueSample(services, 2, std::numeric_limits<std::int64_t>::max() / 2 + 1 + 15'000'000,
              30'000'000);
  EXPECT_EQ(sampler.GetCPUUsage(), 25);
}

TEST(CpuUsage, AnIntervalTooShortToMeasureKeepsTheBase) {
  FakeServices services;
  QueueConstruction(services, 1'000'000'000, 5'000'000'000);
  clsCpuUsage sampler(services);
  // The first tick comes microseconds after the construction, with a whole idle tick counted
  // meanwhile or none: no figure, rather than 0 % or 100 %.
  QueueSample(services, 2, 1'000'100'000, 5'000'000'050);
  EXPECT_EQ(sampler.GetCPUUsage(), -1);
  QueueSample(services, 2, 1'000'100'000, 5'000'000'080);
  EXPECT_EQ(sampler.GetCPUUsage(), -1);
  // The next one measures from the construction: 1.5 of two processors idle over a second.
  QueueSample(services, 2, 1'015'000'000, 5'010'000'000);
  EXPECT_EQ(sampler.GetCPUUsage(), 25);
}

TEST(Currency, FromDoubleRoundsToFourDecimalsTiesToEven) {
  const struct {
    double value;
    std::int64_t raw;
  } cases[] = {
      {1.5, 15'000},
      {0.505004, 5'050},
      {25.5, 255'000},
      {-0.5, -5'000},
      {0.00005, 0},      // x 10,000 = 0.5 exactly: to the even 0
      {0.00025, 2},      // 2.5 -> 2
      {0.00035, 4},      // 3.5 -> 4
      {0.12345, 1'234},  // 1234.5 -> 1234, where rounding half up would give 1235
      {-0.00005, 0},
      {-0.00025, -2},
      {0.00015, 1},  // 1.4999999999999998 after the multiplication
      {-922'337'203'685'477.5808, std::numeric_limits<std::int64_t>::min()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto currency = CURRENCY::FromDouble(c.value);
    ASSERT_TRUE(currency.has_value());
    EXPECT_EQ(currency->raw(), c.raw);
  }
}

TEST(Currency, FromDoubleRefusesWhatItCannotHold) {
  for (const double value :
       {922'337'203'685'477.5807, 1e300, -1e300, std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), std::nan("")}) {
    SCOPED_TRACE(value);
    EXPECT_FALSE(CURRENCY::FromDouble(value).has_value());
  }
}

TEST(Currency, IntegerPartIsTowardMinusInfinity) {
  const struct {
    std::int64_t raw;
    std::int64_t integer;
  } cases[] = {
      {255'000, 25},
      {39'999, 3},
      {0, 0},
      {-1, -1},
      {-5'000, -1},
      {-10'000, -1},
      {-10'001, -2},
      {std::numeric_limits<std::int64_t>::min(), -922'337'203'685'478},
      {std::numeric_limits<std::int64_t>::max(), 922'337'203'685'477},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(CURRENCY::FromRaw(c.raw).IntegerPart(), c.integer);
  }
}

TEST(Currency, ArithmeticIsExactOrEmpty) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(CURRENCY::FromRaw(1).Plus(CURRENCY::FromRaw(2))->raw(), 3);
  EXPECT_EQ(CURRENCY::FromRaw(kMax - 1).Plus(CURRENCY::FromRaw(1))->raw(), kMax);
  EXPECT_FALSE(CURRENCY::FromRaw(kMax).Plus(CURRENCY::FromRaw(1)).has_value());
  EXPECT_EQ(CURRENCY::FromRaw(15'000'000).Minus(CURRENCY::FromRaw(10'000'001))->raw(), 4'999'999);
  EXPECT_FALSE(CURRENCY::FromRaw(kMin).Minus(CURRENCY::FromRaw(1)).has_value());
  EXPECT_EQ(CURRENCY::FromRaw(5'050).Times(100)->raw(), 505'000);
  EXPECT_EQ(CURRENCY::FromRaw(-3).Times(-32'768)->raw(), 98'304);
  EXPECT_FALSE(CURRENCY::FromRaw(kMax / 100 + 1).Times(100).has_value());
  EXPECT_DOUBLE_EQ(CURRENCY::FromRaw(5'050).ToDouble(), 0.505);
  EXPECT_DOUBLE_EQ(CURRENCY::FromRaw(-15'000'000).ToDouble(), -1'500.0);
}

}  // namespace
