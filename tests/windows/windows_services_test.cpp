// The Windows services against the real system (run under Wine in the test command): the
// records the sampler reads, the memory figures, the release's blocks and the trim.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/windows/windows_services.h"
#include "sampler/cpu_usage.h"

#include <windows.h>
#include <psapi.h>

namespace {

using platform::WindowsServices;

std::int64_t Counter(const unsigned char* record, std::size_t offset) {
  std::int64_t v = 0;
  std::memcpy(&v, record + offset, 8);
  return v;
}

TEST(WindowsServices, EachClassAnswersOnlyAtItsClassicLength) {
  WindowsServices system;
  struct Case {
    int info_class;
    std::uint32_t length;
  } const cases[] = {
      {platform::SystemBasicInformation, platform::kBasicInformationLength},
      {platform::SystemPerformanceInformation, platform::kPerformanceInformationLength},
      {platform::SystemTimeOfDayInformation, platform::kTimeOfDayInformationLength},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info_class);
    alignas(8) unsigned char record[512];
    std::uint32_t returned = 0;
    EXPECT_EQ(system.NtQuerySystemInformation(c.info_class, record, c.length, &returned), platform::STATUS_SUCCESS);
    EXPECT_EQ(returned, c.length);
    for (std::uint32_t wrong : {c.length - 1, c.length + 1, 0u}) {
      EXPECT_EQ(system.NtQuerySystemInformation(c.info_class, record, wrong, &returned),
                platform::STATUS_INFO_LENGTH_MISMATCH)
          << wrong;
    }
  }
  alignas(8) unsigned char record[64];
  EXPECT_EQ(system.NtQuerySystemInformation(1, record, sizeof record, nullptr), platform::STATUS_INVALID_INFO_CLASS);
  EXPECT_EQ(system.NtQuerySystemInformation(-1, record, sizeof record, nullptr), platform::STATUS_INVALID_INFO_CLASS);
}

TEST(WindowsServices, TheBasicRecordCarriesTheProcessorCountAtByte40) {
  WindowsServices system;
  unsigned char record[platform::kBasicInformationLength];
  std::memset(record, 0xEE, sizeof record);
  ASSERT_EQ(system.NtQuerySystemInformation(platform::SystemBasicInformation, record, sizeof record, nullptr),
            platform::STATUS_SUCCESS);
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  EXPECT_EQ(record[40], std::uint8_t(info.dwNumberOfProcessors));
  std::uint32_t page_size = 0;
  std::memcpy(&page_size, record + 8, 4);
  EXPECT_EQ(page_size, info.dwPageSize);
}

TEST(WindowsServices, TheClockAndTheIdleTimeRunForward) {
  WindowsServices system;
  alignas(8) unsigned char t1[platform::kTimeOfDayInformationLength], t2[sizeof t1];
  alignas(8) unsigned char p1[platform::kPerformanceInformationLength], p2[sizeof p1];
  ASSERT_EQ(system.NtQuerySystemInformation(platform::SystemTimeOfDayInformation, t1, sizeof t1, nullptr), 0);
  ASSERT_EQ(system.NtQuerySystemInformation(platform::SystemPerformanceInformation, p1, sizeof p1, nullptr), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  ASSERT_EQ(system.NtQuerySystemInformation(platform::SystemTimeOfDayInformation, t2, sizeof t2, nullptr), 0);
  ASSERT_EQ(system.NtQuerySystemInformation(platform::SystemPerformanceInformation, p2, sizeof p2, nullptr), 0);

  // CurrentTime is the system time in 100-ns units since 1601, as the file time.
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const std::int64_t file_time = (std::int64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  EXPECT_NEAR(double(Counter(t2, 8)), double(file_time), 5e7);
  EXPECT_GE(Counter(t2, 8) - Counter(t1, 8), 1'000'000);  // at least the 100 ms slept
  EXPECT_GE(Counter(p2, 0), Counter(p1, 0));
}

TEST(WindowsServices, TheSamplerMeasuresALoadFromTheRealRecords) {
  // On an idle machine the idle counter may grow a little faster than the clock times the
  // processors (the two are read one after the other, the idle time in whole ticks of each
  // processor), which the measurement's own rule gives as -1 or less. So every processor is
  // kept busy meanwhile: the load read is then well clear of that edge, and must show.
  WindowsServices system;
  std::atomic<bool> stop{false};
  std::vector<std::thread> spinners;
  for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
    spinners.emplace_back([&stop] {
      while (!stop.load(std::memory_order_relaxed)) {
      }
    });
  }
  clsCpuUsage sampler(system);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  const std::int32_t load = sampler.GetCPUUsage();
  stop = true;
  for (std::thread& t : spinners) t.join();
  EXPECT_GE(load, 1);
  EXPECT_LE(load, 100);
}

TEST(WindowsServices, TheMemoryStatusIsTheSystemsWideRecord) {
  WindowsServices system;
  platform::MEMORYSTATUS m;
  system.GlobalMemoryStatus(&m);
  MEMORYSTATUSEX ex{};
  ex.dwLength = sizeof ex;
  ASSERT_TRUE(GlobalMemoryStatusEx(&ex));
  EXPECT_EQ(m.dwLength, sizeof(platform::MEMORYSTATUS));
  EXPECT_EQ(m.dwTotalPhys, ex.ullTotalPhys);
  EXPECT_EQ(m.dwTotalPageFile, ex.ullTotalPageFile);
  EXPECT_EQ(m.dwTotalVirtual, ex.ullTotalVirtual);
  EXPECT_GT(m.dwAvailPhys, 0u);
  EXPECT_LE(m.dwAvailPhys, m.dwTotalPhys);
  EXPECT_LE(m.dwAvailVirtual, m.dwTotalVirtual);
  // A 64-bit process has far more than the classic 2 GiB of address space, and the record
  // must not cut it down.
  if (sizeof(void*) == 8) {
    EXPECT_GT(m.dwTotalVirtual, std::uint64_t{4} << 30);
  }
  system.GlobalMemoryStatus(nullptr);  // ignored, not a crash
}

// The process's resident pages: a block adds its 2 MiB while it is held (it is written in
// full) and gives them back when it is freed. (Wine's free address space figure does not
// move with a commit, so the working set is what shows the block.)
std::uint64_t Resident() {
  PROCESS_MEMORY_COUNTERS c{};
  c.cb = sizeof c;
  GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
  return c.WorkingSetSize;
}

TEST(WindowsServices, ABlockIsCommittedAndWrittenWhileHeldAndGivenBackWhenFreed) {
  WindowsServices system;
  constexpr std::uint64_t kBlock = 2u << 20;
  const std::uint64_t before = Resident();
  auto block = system.CommitSpaceBlock(kBlock / 2);
  ASSERT_NE(block, nullptr);
  const std::uint64_t held = Resident();
  EXPECT_GE(held - before, kBlock - (256u << 10)) << "the block was not written in full";
  block.reset();
  EXPECT_LE(Resident() + kBlock / 2, held) << "the block's pages were not given back";

  EXPECT_EQ(system.CommitSpaceBlock(0), nullptr);
  EXPECT_EQ(system.CommitSpaceBlock(SIZE_MAX / 2 + 1), nullptr);  // its bytes overflow
  // Far more than any machine has: refused by the reserve, not attempted.
  EXPECT_EQ(system.CommitSpaceBlock(SIZE_MAX / 4), nullptr);
}

TEST(WindowsServices, TheTrimOfTheCurrentProcessSucceeds) {
  WindowsServices system;
  const platform::SIZE_T all = ~platform::SIZE_T{0};
  EXPECT_TRUE(system.SetProcessWorkingSetSize(system.GetCurrentProcess(), all, all));
  EXPECT_EQ(system.GetCurrentProcess(), reinterpret_cast<platform::HANDLE>(GetCurrentProcess()));
}

}  // namespace
