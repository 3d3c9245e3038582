// NtQuerySystemInformation on Linux: wrong calls refused, the records from this machine and
// from fixture /proc trees, and the sampler's load read from any machine's /proc/stat.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/linux/linux_services.h"
#include "platform/linux/system_information.h"
#include "platform/services_wrapper.h"
#include "sampler/cpu_usage.h"
#include "support/linux_fixtures.h"

namespace platform {
namespace {

using namespace linux_test;
namespace fs = std::filesystem;

// A length must match the class's record exactly: one byte more (45 for 44) is refused just like
// one byte less. The unknown classes are tried with lengths that fit a known record, so their
// refusal can only come from the class.
TEST(LinuxSystemInformation, RefusesWrongCallsWithAFailureStatus) {
  LinuxServices services;
  // As large as the longest length claimed in the table, so a call that wrongly accepted 512 would
  // still write inside the array.
  alignas(8) unsigned char buffer[512];
  const struct {
    int info_class;
    std::uint32_t length;
    // Set only in rows whose length is right, which leaves the null pointer as the one thing wrong
    // with the call.
    bool null_buffer;
    NTSTATUS expected;
  } cases[] = {
      {SystemBasicInformation, 43, false, STATUS_INFO_LENGTH_MISMATCH},
      {SystemBasicInformation, 45, false, STATUS_INFO_LENGTH_MISMATCH},
      {SystemBasicInformation, 0, false, STATUS_INFO_LENGTH_MISMATCH},
      {SystemTimeOfDayInformation, 31, false, STATUS_INFO_LENGTH_MISMATCH},
      {SystemTimeOfDayInformation, 48, false, STATUS_INFO_LENGTH_MISMATCH},
      {SystemPerformanceInformation, 311, false, STATUS_INFO_LENGTH_MISMATCH},
      {SystemPerformanceInformation, 512, false, STATUS_INFO_LENGTH_MISMATCH},
      {1, 44, false, STATUS_INVALID_INFO_CLASS},
      {4, 32, false, STATUS_INVALID_INFO_CLASS},
      {-1, 44, false, STATUS_INVALID_INFO_CLASS},
      {SystemBasicInformation, 44, true, procfs::STATUS_ACCESS_VIOLATION},
      {SystemTimeOfDayInformation, 32, true, procfs::STATUS_ACCESS_VIOLATION},
      {SystemPerformanceInformation, 312, true, procfs::STATUS_ACCESS_VIOLATION},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "class " << c.info_class << " length " << c.length);
    EXPECT_EQ(services.NtQuerySystemInformation(c.info_class, c.null_buffer ? nullptr : buffer,
                                                c.length, nullptr),
              c.expected);
  }
  // The record's length is reported even when the caller's is wrong.
  std::uint32_t needed = 0;
  EXPECT_EQ(services.NtQuerySystemInformation(SystemPerformanceInformation, buffer, 8, &needed),
            STATUS_INFO_LENGTH_MISMATCH);
  EXPECT_EQ(needed, 312u);
}

TEST(LinuxSystemInformation, RecordsFromThisMachine) {
  LinuxServices services;
  alignas(8) unsigned char basic[44], performance[312];
  std::uint32_t written = 0;
  ASSERT_EQ(services.NtQuerySystemInformation(SystemBasicInformation, basic, 44, &written),
            STATUS_SUCCESS);
  EXPECT_EQ(written, 44u);
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  // The record holds the count in a single byte, so the comparison with sysconf is only meaningful
  // up to 255 processors.
  if (online <= 255) {
    EXPECT_EQ(basic[kNumberOfProcessorsOffset], online);
  }
  ASSERT_EQ(
      services.NtQuerySystemInformation(SystemPerformanceInformation, performance, 312, nullptr),
      STATUS_SUCCESS);
  EXPECT_GT(LoadInt64(performance, kIdleProcessTimeOffset), 0);
}

TEST(LinuxSystemInformation, ClockNeverGoesBackAndIsMonotonicTime) {
  LinuxServices services;
  alignas(8) unsigned char record[32];
  std::int64_t previous = 0;
  for (int i = 0; i < 10'000; ++i) {
    timespec before{}, after{};
    ::clock_gettime(CLOCK_MONOTONIC, &before);
    ASSERT_EQ(services.NtQuerySystemInformation(SystemTimeOfDayInformation, record, 32, nullptr),
              STATUS_SUCCESS);
    ::clock_gettime(CLOCK_MONOTONIC, &after);
    const std::int64_t now = LoadInt64(record, kCurrentTimeOffset);
    // Equality is allowed, since two queries can fall within the same 100-ns unit.
    ASSERT_GE(now, previous);
    // In 100-ns units of the monotonic clock: between two readings of it.
    ASSERT_GE(now, before.tv_sec * 10'000'000LL + before.tv_nsec / 100);
    // Dividing the nanoseconds by 100 drops the remainder, so 1,250 ns count as 12 units. Both
    // bounds are cut this way, so a clock value truncated alike cannot fall outside them.
    ASSERT_LE(now, after.tv_sec * 10'000'000LL + after.tv_nsec / 100);
    previous = now;
  }
}

TEST(LinuxSystemInformation, RecordsFromFixtures) {
  const long hz = ::sysconf(_SC_CLK_TCK);
  ASSERT_GT(hz, 0);
  LinuxServices good(Root("good"));
  alignas(8) unsigned char basic[44], performance[312];
  ASSERT_EQ(good.NtQuerySystemInformation(SystemBasicInformation, basic, 44, nullptr),
            STATUS_SUCCESS);
  EXPECT_EQ(basic[kNumberOfProcessorsOffset], 4);  // four cpuN lines
  ASSERT_EQ(good.NtQuerySystemInformation(SystemPerformanceInformation, performance, 312, nullptr),
            STATUS_SUCCESS);
  // The fixture's ticks are converted at this host's tick rate, so the expectation is computed
  // from hz: at 100 ticks a second, 16,770 ticks are 1,677,000,000 units. The product comes before
  // the division to keep the fraction of a second.
  EXPECT_EQ(LoadInt64(performance, kIdleProcessTimeOffset), (16250 + 520) * 10'000'000LL / hz);  // idle + iowait

  // Unreadable or malformed sources fail; the clock needs none of them.
  const struct {
    const char* root;
    // The two records have separate statuses because one source can be good enough for the
    // processor count and still unusable for the idle time, as with "not_a_number".
    NTSTATUS basic, performance;
  } cases[] = {
      {"no_such_root", STATUS_UNSUCCESSFUL, STATUS_UNSUCCESSFUL},
      // A total line without its idle column: the processor lines are summed instead.
      {"truncated", STATUS_SUCCESS, STATUS_SUCCESS},
      {"not_a_number", STATUS_SUCCESS, STATUS_UNSUCCESSFUL},
      {"huge", STATUS_SUCCESS, STATUS_UNSUCCESSFUL},
      // 300 processors are described as 255; idle ticks that fit 64 bits do not once in
      // 100-ns units.
      {"huge_ticks", STATUS_SUCCESS, STATUS_UNSUCCESSFUL},
      {"no_available", STATUS_UNSUCCESSFUL, STATUS_UNSUCCESSFUL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root);
    // A new instance for each root, so no count remembered from an earlier tree can answer for
    // this one. The basic record is queried first, before a performance query could have read the
    // file for it.
    LinuxServices services(Root(c.root));
    alignas(8) unsigned char time_of_day[32];
    EXPECT_EQ(services.NtQuerySystemInformation(SystemBasicInformation, basic, 44, nullptr),
              c.basic);
    EXPECT_EQ(
        services.NtQuerySystemInformation(SystemPerformanceInformation, performance, 312, nullptr),
        c.performance);
    EXPECT_EQ(
        services.NtQuerySystemInformation(SystemTimeOfDayInformation, time_of_day, 32, nullptr),
        STATUS_SUCCESS);
  }
}

TEST(LinuxSystemInformation, TheBasicRecordUsesTheCountOfTheLastStatReading) {
  // The sampler asks for the basic and the performance record every second; the kernel
  // formats all of /proc/stat for each reading, so one reading serves both.
  const fs::path root = fs::path(::testing::TempDir()) / "stat_memo";
  fs::remove_all(root);
  fs::create_directories(root);
  // The stream is closed when the lambda returns, so the next query finds the complete file.
  // Opening it again replaces the old contents.
  const auto write_stat = [&](int processors) {
    std::ofstream stat(root / "stat");
    stat << "cpu  100 0 100 16250 520 0 0 0 0 0\n";
    for (int i = 0; i < processors; ++i) stat << "cpu" << i << " 25 0 25 4000 130 0 0 0 0 0\n";
    stat << "intr 0\n";
  };
  write_stat(4);
  LinuxServices services(root.string());
  alignas(8) unsigned char basic[44], performance[312];
  ASSERT_EQ(services.NtQuerySystemInformation(SystemPerformanceInformation, performance, 312, nullptr),
            STATUS_SUCCESS);
  // The file now disagrees with the remembered reading, which tells the two apart: a basic query
  // that read it again would give 2 instead of 4.
  write_stat(2);
  ASSERT_EQ(services.NtQuerySystemInformation(SystemBasicInformation, basic, 44, nullptr), STATUS_SUCCESS);
  EXPECT_EQ(basic[kNumberOfProcessorsOffset], 4);  // from the reading the performance record made
  ASSERT_EQ(services.NtQuerySystemInformation(SystemPerformanceInformation, performance, 312, nullptr),
            STATUS_SUCCESS);
  ASSERT_EQ(services.NtQuerySystemInformation(SystemBasicInformation, basic, 44, nullptr), STATUS_SUCCESS);
  EXPECT_EQ(basic[kNumberOfProcessorsOffset], 2);  // the next reading brings the change
  fs::remove_all(root);
}

// The Linux services with a clock of the test's own: each time-of-day query lies one second
// after the one before, so the load depends on /proc/stat alone.
class SteppedClock : public ServicesWrapper {
 public:
  using ServicesWrapper::ServicesWrapper;
  // Every class but the time of day goes on to the wrapped services unchanged, so the processor
  // count and idle time still come from the stat file.
  NTSTATUS NtQuerySystemInformation(int info_class, void* buffer, std::uint32_t length,
                                    std::uint32_t* return_length) override {
    if (info_class != SystemTimeOfDayInformation) {
      return ServicesWrapper::NtQuerySystemInformation(info_class, buffer, length, return_length);
    }
    // Checked before anything is written: the memset covers length bytes and the clock value takes
    // bytes 8 to 15, so a null or shorter buffer must not get past this line.
    if (length != kTimeOfDayInformationLength || buffer == nullptr) return STATUS_INFO_LENGTH_MISMATCH;
    std::memset(buffer, 0, length);
    // Advanced before it is stored, so the first query returns 1,010,000,000 and any two
    // successive queries differ by exactly 10,000,000 units, one second.
    now_ += 10'000'000;
    std::memcpy(static_cast<unsigned char*>(buffer) + 8, &now_, sizeof now_);
    return STATUS_SUCCESS;
  }

 private:
  std::int64_t now_ = 1'000'000'000;
};

TEST(LinuxSystemInformation, TheSamplerReadsTheRealLoadOfAnyMachine) {
  // Without a total line, or with one that ends before its idle column, the idle time has to be
  // summed from the processor lines.
  enum class TotalLine { kWhole, kMissing, kShort };
  const struct {
    const char* name;
    // Counts above 255 matter because the basic record cannot express them. With 300 idle
    // processors, 300 seconds of idle time pass each second; set against a count of 255 without
    // correction, that would be an idle share of about 118%.
    int processors;
    int percent;
    TotalLine total;
  } cases[] = {
      {"four processors", 4, 37, TotalLine::kWhole},
      {"255, the most the record counts", 255, 37, TotalLine::kWhole},
      {"256", 256, 37, TotalLine::kWhole},
      {"300, idle", 300, 0, TotalLine::kWhole},
      {"300, busy", 300, 100, TotalLine::kWhole},
      {"1024", 1024, 63, TotalLine::kWhole},
      {"8192", 8192, 1, TotalLine::kWhole},
      {"no total line", 8, 25, TotalLine::kMissing},
      {"a total line cut short", 8, 75, TotalLine::kShort},
      {"no total line, 512 processors", 512, 50, TotalLine::kMissing},
  };
  const long hz = ::sysconf(_SC_CLK_TCK);
  ASSERT_GT(hz, 0);
  const fs::path root = fs::path(::testing::TempDir()) / "stat_load";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root);
    fs::create_directories(root);
    // Each processor idles (100 - percent) % of every second; a third of that is iowait.
    const auto write_stat = [&](int second) {
      // Cumulative idle ticks of one processor since second 0. At 37% load and 100 ticks a second,
      // second 1000 gives 63,000 and second 1001 gives 63,063: 63 idle ticks out of 100.
      const long idle_total = long(second) * hz * (100 - c.percent) / 100;
      // Idle is what remains after the truncated third, so the two columns always add up to
      // idle_total and rounding cannot shift the load.
      const long iowait = idle_total / 3, idle = idle_total - iowait;
      std::ofstream stat(root / "stat");
      if (c.total == TotalLine::kWhole) {
        // The busy columns stay the same from second to second, so the expected load can only
        // follow from the growth of idle and iowait against the clock.
        stat << "cpu  7 0 7 " << idle * c.processors << " " << iowait * c.processors << " 0 0 0 0 0\n";
      } else if (c.total == TotalLine::kShort) {
        stat << "cpu  7 0 7\n";
      }
      for (int i = 0; i < c.processors; ++i) stat << "cpu" << i << " 1 0 1 " << idle << " " << iowait << " 0 0\n";
      stat << "intr 0\n";
    };
    // The baseline has to be in place before the sampler is constructed, because the first
    // GetCPUUsage, at second 1001, must already return the exact percentage.
    write_stat(1000);
    LinuxServices linux_services(root.string());
    SteppedClock services(linux_services);
    clsCpuUsage sampler(services);
    for (int second = 1001; second <= 1003; ++second) {
      // Written before each sample, so the file and the stepped clock both move on by one second
      // between samples.
      write_stat(second);
      EXPECT_EQ(sampler.GetCPUUsage(), c.percent) << "second " << second;
    }
  }
  fs::remove_all(root);
}

// The result is ticks * 10^7 / per_second rounded down, or -1 when it exceeds a signed 64-bit
// value or the rate is zero.
TEST(LinuxSystemInformation, TicksConvertExactlyOrNotAtAll) {
  const struct {
    std::uint64_t ticks, per_second;
    std::int64_t expected;
  } cases[] = {
      {0, 100, 0},
      {1, 100, 100'000},
      {16'770, 100, 1'677'000'000},
      {1, 3, 3'333'333},  // a rate that does not divide 10^7
      {2, 3, 6'666'666},
      {7, 1000, 70'000},
      {92'233'720'368'547, 100, 9'223'372'036'854'700'000},  // the last that fits
      {92'233'720'368'548, 100, -1},
      {~std::uint64_t{0}, 100, -1},
      {5, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ticks << " / " << c.per_second);
    // At 100 ticks a second each tick is 100,000 units. The last fitting row lies 75,807 below the
    // signed maximum, so one more tick overflows. Its intermediate product, about 9.2 * 10^20,
    // already exceeds 64 bits, so a plain 64-bit multiplication before the division would wrap.
    EXPECT_EQ(procfs::TicksTo100ns(c.ticks, c.per_second), c.expected);
  }
}

}  // namespace
}  // namespace platform
