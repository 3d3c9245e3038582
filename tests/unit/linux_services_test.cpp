// LinuxServices on this machine's kernel, and on fixture /proc trees where a figure must be
// exact or a failure must be seen.
#include "platform/linux/linux_services.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/detached_spawn.h"
#include "platform/linux/memory_status.h"
#include "platform/linux/proc_text.h"
#include "platform/linux/space_block.h"
#include "platform/linux/system_information.h"
#include "sampler/cpu_usage.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using procfs::MemoryRoom;

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;
constexpr std::uint64_t kGiB = 1024 * kMiB;
constexpr std::size_t kBlockChars = 1'048'576;  // the release's block: 2 MiB of characters

std::string Root(const std::string& name) {
  return std::string(ORVANE_TEST_DATA_DIR) + "/proc/" + name;
}

// A kB figure of this process's /proc/self/status, in bytes.
std::uint64_t SelfStatusBytes(const char* key) {
  const auto text = procfs::ReadTextFile("/proc/self/status");
  if (!text) return 0;
  const auto line = procfs::FindKeyedLine(*text, key);
  if (!line) return 0;
  return procfs::ParseKilobyteValue(*line).value_or(0);
}

// Runs `work` in a forked child (so that what it does to its memory or limits stays there)
// and returns the numbers it produced; empty when the child did not finish cleanly.
std::vector<std::uint64_t> InChild(const std::function<std::vector<std::uint64_t>()>& work) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    const std::vector<std::uint64_t> numbers = work();
    const auto bytes = static_cast<ssize_t>(numbers.size() * sizeof(std::uint64_t));
    const bool written = ::write(pipe_ends[1], numbers.data(), static_cast<size_t>(bytes)) == bytes;
    ::_exit(written ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  std::vector<std::uint64_t> numbers;
  std::uint64_t number = 0;
  while (::read(pipe_ends[0], &number, sizeof number) == sizeof number) numbers.push_back(number);
  ::close(pipe_ends[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return {};
  }
  return numbers;
}

// ---------------------------------------------------------------- GlobalMemoryStatus

TEST(LinuxMemoryStatus, FiguresFromFixtures) {
  const std::uint64_t space = procfs::ProcessAddressSpace();
  const struct {
    const char* root;
    MEMORYSTATUS expected;
  } cases[] = {
      {"good",
       {sizeof(MEMORYSTATUS), 50, 16384000 * kKiB, 8192000 * kKiB, (16384000 + 2097152) * kKiB,
        (8192000 + 1048576) * kKiB, space, space - 123456 * kKiB}},
      // Without MemAvailable and the file lists, MemFree is what is available (as procps
      // counts it); without swap lines and VmSize the figures that need them are 0.
      {"no_available", {sizeof(MEMORYSTATUS), 62, 16384000 * kKiB, 6144000 * kKiB, 0, 0, space, 0}},
      // Without MemAvailable, the kernel's estimate from the file lists and reclaimable slab.
      {"before_memavailable",
       {sizeof(MEMORYSTATUS), 50, 4096000 * kKiB, 2020000 * kKiB, (4096000 + 1048576) * kKiB,
        (2020000 + 524288) * kKiB, space, 0}},
      // Available beyond the total is the total, for the page file as well.
      {"available_above_total",
       {sizeof(MEMORYSTATUS), 0, 1024000 * kKiB, 1024000 * kKiB, 1024000 * kKiB, 1024000 * kKiB, space, 0}},
      // Values that do not fit 64 bits in bytes are 0, never wrapped.
      {"huge", {sizeof(MEMORYSTATUS), 0, 0, 0, 0, 0, space, 0}},
      {"no_such_root", {sizeof(MEMORYSTATUS), 0, 0, 0, 0, 0, space, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root);
    LinuxServices services(Root(c.root));
    MEMORYSTATUS status;
    status.dwMemoryLoad = 77;  // stale contents must not survive
    status.dwAvailPhys = 12345;
    services.GlobalMemoryStatus(&status);
    EXPECT_EQ(status.dwLength, c.expected.dwLength);
    EXPECT_EQ(status.dwMemoryLoad, c.expected.dwMemoryLoad);
    EXPECT_EQ(status.dwTotalPhys, c.expected.dwTotalPhys);
    EXPECT_EQ(status.dwAvailPhys, c.expected.dwAvailPhys);
    EXPECT_EQ(status.dwTotalPageFile, c.expected.dwTotalPageFile);
    EXPECT_EQ(status.dwAvailPageFile, c.expected.dwAvailPageFile);
    EXPECT_EQ(status.dwTotalVirtual, c.expected.dwTotalVirtual);
    EXPECT_EQ(status.dwAvailVirtual, c.expected.dwAvailVirtual);
  }
}

// `free -b`'s Mem: row, as {total, available}; nullopt when `free` is not there.
std::optional<std::pair<std::uint64_t, std::uint64_t>> FreeTotalAndAvailable() {
  FILE* pipe = ::popen("free -b 2>/dev/null", "r");
  if (pipe == nullptr) return std::nullopt;
  std::string output;
  char chunk[512];
  while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe))
    output.append(chunk, got);
  ::pclose(pipe);
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string label;
    std::uint64_t total = 0, used = 0, free_bytes = 0, shared = 0, cache = 0, available = 0;
    if (words >> label && label == "Mem:" &&
        words >> total >> used >> free_bytes >> shared >> cache >> available) {
      return std::make_pair(total, available);
    }
  }
  return std::nullopt;
}

TEST(LinuxMemoryStatus, PhysicalFiguresAgreeWithFree) {
  LinuxServices services;
  MEMORYSTATUS before, after;
  services.GlobalMemoryStatus(&before);
  const auto reported = FreeTotalAndAvailable();
  services.GlobalMemoryStatus(&after);
  if (!reported) GTEST_SKIP() << "free is not installed";

  EXPECT_EQ(reported->first, before.dwTotalPhys);
  // Available memory moves between the reads (other programs, the page cache); what free
  // saw must lie within what we saw around it, give or take that movement.
  constexpr std::uint64_t kDrift = 128 * kMiB;
  const std::uint64_t low = std::min(before.dwAvailPhys, after.dwAvailPhys);
  const std::uint64_t high = std::max(before.dwAvailPhys, after.dwAvailPhys);
  EXPECT_GE(reported->second + kDrift, low);
  EXPECT_LE(reported->second, high + kDrift);

  EXPECT_GT(before.dwTotalPhys, 0u);
  EXPECT_LE(before.dwAvailPhys, before.dwTotalPhys);
  EXPECT_GE(before.dwTotalPageFile, before.dwTotalPhys);
  EXPECT_LE(before.dwMemoryLoad, 100u);
  EXPECT_GT(before.dwAvailVirtual, 0u);
  EXPECT_LT(before.dwAvailVirtual, before.dwTotalVirtual);
}

TEST(LinuxMemoryStatus, VirtualSpaceHonoursTheAddressSpaceLimit) {
  const auto numbers = InChild([] {
    const std::uint64_t mapped = SelfStatusBytes("VmSize:");
    const rlimit limit{mapped + kGiB, RLIM_INFINITY};
    if (mapped == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) return std::vector<std::uint64_t>{};
    LinuxServices services;
    MEMORYSTATUS status;
    services.GlobalMemoryStatus(&status);
    return std::vector<std::uint64_t>{mapped + kGiB, status.dwTotalVirtual, status.dwAvailVirtual};
  });
  ASSERT_EQ(numbers.size(), 3u);
  EXPECT_EQ(numbers[1], numbers[0]);
  // What is left is the limit less what the child had mapped, a little under 1 GiB.
  EXPECT_LE(numbers[2], kGiB);
  EXPECT_GE(numbers[2], kGiB - 64 * kMiB);
}

// ---------------------------------------------------------------- NtQuerySystemInformation

TEST(LinuxSystemInformation, RefusesWrongCallsWithAFailureStatus) {
  LinuxServices services;
  alignas(8) unsigned char buffer[512];
  const struct {
    int info_class;
    std::uint32_t length;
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
    ASSERT_GE(now, previous);
    // In 100-ns units of the monotonic clock: between two readings of it.
    ASSERT_GE(now, before.tv_sec * 10'000'000LL + before.tv_nsec / 100);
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
  EXPECT_EQ(LoadInt64(performance, kIdleProcessTimeOffset), (16250 + 520) * 10'000'000LL / hz);  // idle + iowait

  // Unreadable or malformed sources fail; the clock needs none of them.
  const struct {
    const char* root;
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
  write_stat(2);
  ASSERT_EQ(services.NtQuerySystemInformation(SystemBasicInformation, basic, 44, nullptr), STATUS_SUCCESS);
  EXPECT_EQ(basic[kNumberOfProcessorsOffset], 4);  // from the reading the performance record made
  ASSERT_EQ(services.NtQuerySystemInformation(SystemPerformanceInformation, performance, 312, nullptr),
            STATUS_SUCCESS);
  ASSERT_EQ(services.NtQuerySystemInformation(SystemBasicInformation, basic, 44, nullptr), STATUS_SUCCESS);
  EXPECT_EQ(basic[kNumberOfProcessorsOffset], 2);  // the next reading brings the change
  fs::remove_all(root);
}

// The Linux records with a clock of the test's own: each time-of-day query lies one second
// after the one before, so the load depends on /proc/stat alone.
class SteppedClockServices : public SystemServices {
 public:
  explicit SteppedClockServices(const std::string& proc_root) : linux_(proc_root) {}
  void GlobalMemoryStatus(MEMORYSTATUS* status) override { linux_.GlobalMemoryStatus(status); }
  NTSTATUS NtQuerySystemInformation(int info_class, void* buffer, std::uint32_t length,
                                    std::uint32_t* return_length) override {
    if (info_class != SystemTimeOfDayInformation) {
      return linux_.NtQuerySystemInformation(info_class, buffer, length, return_length);
    }
    if (length != kTimeOfDayInformationLength || buffer == nullptr) return STATUS_INFO_LENGTH_MISMATCH;
    std::memset(buffer, 0, length);
    now_ += 10'000'000;
    std::memcpy(static_cast<unsigned char*>(buffer) + 8, &now_, sizeof now_);
    return STATUS_SUCCESS;
  }
  HANDLE GetCurrentProcess() override { return linux_.GetCurrentProcess(); }
  bool SetProcessWorkingSetSize(HANDLE, SIZE_T, SIZE_T) override { return false; }
  std::unique_ptr<Block> CommitSpaceBlock(std::size_t) override { return nullptr; }
  std::intptr_t ShellExecuteA(std::uintptr_t, const std::string&, const std::string&, const std::string*,
                              const std::string*, int) override {
    return 0;
  }
  std::unique_ptr<Browser> CreateBrowser() override { return nullptr; }

 private:
  LinuxServices linux_;
  std::int64_t now_ = 1'000'000'000;
};

TEST(LinuxSystemInformation, TheSamplerReadsTheRealLoadOfAnyMachine) {
  enum class TotalLine { kWhole, kMissing, kShort };
  const struct {
    const char* name;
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
      const long idle_total = long(second) * hz * (100 - c.percent) / 100;
      const long iowait = idle_total / 3, idle = idle_total - iowait;
      std::ofstream stat(root / "stat");
      if (c.total == TotalLine::kWhole) {
        stat << "cpu  7 0 7 " << idle * c.processors << " " << iowait * c.processors << " 0 0 0 0 0\n";
      } else if (c.total == TotalLine::kShort) {
        stat << "cpu  7 0 7\n";
      }
      for (int i = 0; i < c.processors; ++i) stat << "cpu" << i << " 1 0 1 " << idle << " " << iowait << " 0 0\n";
      stat << "intr 0\n";
    };
    write_stat(1000);
    SteppedClockServices services(root.string());
    clsCpuUsage sampler(services);
    for (int second = 1001; second <= 1003; ++second) {
      write_stat(second);
      EXPECT_EQ(sampler.GetCPUUsage(), c.percent) << "second " << second;
    }
  }
  fs::remove_all(root);
}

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
    EXPECT_EQ(procfs::TicksTo100ns(c.ticks, c.per_second), c.expected);
  }
}

// ---------------------------------------------------------------- the working-set trim

TEST(LinuxTrim, OnlyTheFullTrimOfOurOwnProcess) {
  LinuxServices services;
  const HANDLE self = services.GetCurrentProcess();
  constexpr SIZE_T kAll = ~SIZE_T{0};
  EXPECT_TRUE(services.SetProcessWorkingSetSize(self, kAll, kAll));
  EXPECT_FALSE(services.SetProcessWorkingSetSize(self, 1 * kMiB, 8 * kMiB));
  EXPECT_FALSE(services.SetProcessWorkingSetSize(self, kAll, 8 * kMiB));
  EXPECT_FALSE(services.SetProcessWorkingSetSize(self + 1, kAll, kAll));
  // The trim reads nothing of /proc: it works whatever the root.
  LinuxServices nothing(Root("no_such_root"));
  EXPECT_TRUE(nothing.SetProcessWorkingSetSize(self, kAll, kAll));
}

TEST(LinuxTrim, GivesBackMemoryTheProcessTouchedAndFreed) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator keeps freed memory by design";
#endif
  const auto numbers = InChild([] {
    // Small allocations stay in the heap when freed. The pin, too large for any chunk
    // freed before, comes from the heap's top after them and keeps the top from shrinking
    // by itself, so only a trim can give the pages back.
    constexpr std::size_t kPiece = 4096;
    constexpr std::size_t kPieces = (96 * kMiB) / kPiece;
    std::vector<char*> pieces(kPieces);
    for (char*& piece : pieces) {
      piece = static_cast<char*>(std::malloc(kPiece));
      std::memset(piece, 0x5A, kPiece);
    }
    void* volatile pin = std::malloc(64 * 1024);
    for (char* piece : pieces) std::free(piece);
    const std::uint64_t before = SelfStatusBytes("VmRSS:");
    LinuxServices services;
    services.SetProcessWorkingSetSize(services.GetCurrentProcess(), ~SIZE_T{0}, ~SIZE_T{0});
    const std::uint64_t after = SelfStatusBytes("VmRSS:");
    std::free(pin);
    return std::vector<std::uint64_t>{before, after};
  });
  ASSERT_EQ(numbers.size(), 2u);
  EXPECT_GT(numbers[0], 96 * kMiB) << "the freed memory should still have been resident";
  EXPECT_LT(numbers[1] + 64 * kMiB, numbers[0])
      << "resident before " << numbers[0] << ", after " << numbers[1];
}

// ---------------------------------------------------------------- the release's blocks

TEST(LinuxBlocks, ReserveIsAtLeast256MiBOrATenthOfMemory) {
  EXPECT_EQ(procfs::SafetyReserve(0), 256 * kMiB);
  EXPECT_EQ(procfs::SafetyReserve(2 * kGiB), 256 * kMiB);
  EXPECT_EQ(procfs::SafetyReserve(16 * kGiB), 16 * kGiB / 10);
}

TEST(LinuxBlocks, HeadroomLeavesEveryReserve) {
  const std::uint64_t tenth_of_8 = 8 * kGiB / 10;
  const struct {
    const char* name;
    MemoryRoom room;
    std::uint64_t expected;
  } cases[] = {
      {"a tenth of memory", {8 * kGiB, 4 * kGiB, {}}, 4 * kGiB - tenth_of_8},
      {"at least 256 MiB", {1 * kGiB, 1 * kGiB, {}}, 768 * kMiB},
      {"already below the reserve", {8 * kGiB, tenth_of_8 - 1, {}}, 0},
      {"a cgroup limit the machine cannot reach",
       {8 * kGiB, 4 * kGiB, {{9223372036854771712u, 6 * kGiB}}},
       4 * kGiB - tenth_of_8},
      {"a tighter cgroup",
       {16 * kGiB, 12 * kGiB, {{1 * kGiB, 768 * kMiB}}},
       1 * kGiB - 1 * kGiB / 10 - 768 * kMiB},
      {"a cgroup at its margin", {16 * kGiB, 12 * kGiB, {{1 * kGiB, 1000 * kMiB}}}, 0},
      // Confined to a group whose limit cannot be read: nothing, whatever the machine has.
      {"a cgroup whose limit is unseen", {16 * kGiB, 12 * kGiB, {}, true}, 0},
      {"the tightest of several",
       {16 * kGiB, 12 * kGiB, {{4 * kGiB, 1 * kGiB}, {2 * kGiB, 1 * kGiB}}},
       2 * kGiB - 2 * kGiB / 10 - 1 * kGiB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(procfs::Headroom(c.room), c.expected);
  }
}

// A machine whose available memory falls by exactly what is committed.
struct ShrinkingMachine {
  std::uint64_t total = 4 * kGiB;
  std::uint64_t available_at_start = 0;
  std::uint64_t committed = 0;
  int readings = 0;
  procfs::MemoryRoomSource Source() {
    return [this]() -> std::optional<MemoryRoom> {
      ++readings;
      return MemoryRoom{total, available_at_start - committed, {}};
    };
  }
};

TEST(LinuxBlocks, RefusesTheBlockThatWouldCrossTheReserve) {
  const struct {
    std::size_t chars;
    double blocks_of_room;
    std::size_t expected;
  } cases[] = {
      {kBlockChars, 3.5, 3},
      {kBlockChars, 0.99, 0},
      {2048, 100.5, 100},  // many reuses and re-readings of the room
      {2048, 1000.0, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.blocks_of_room << " blocks of room");
    ShrinkingMachine machine;
    const std::uint64_t block_bytes = c.chars * 2;
    machine.available_at_start = procfs::SafetyReserve(machine.total) +
                                 static_cast<std::uint64_t>(c.blocks_of_room * double(block_bytes));
    LinuxServices services("/proc", "/sys/fs/cgroup", machine.Source());
    std::vector<std::unique_ptr<Block>> blocks;
    while (blocks.size() < 2000) {
      auto block = services.CommitSpaceBlock(c.chars);
      if (!block) break;
      blocks.push_back(std::move(block));
      machine.committed += block_bytes;
    }
    EXPECT_EQ(blocks.size(), c.expected);
    EXPECT_GE(machine.readings, 1);
  }
}

TEST(LinuxBlocks, InstancesReleasingTogetherStopAtTheReserve) {
  // Several programs in one machine (or one group) committing at the same time, block by
  // block in turn: each reading of the room sees what the others took. Together they fill
  // the room above the reserve and no block more.
  for (const int instances : {1, 2, 3, 4}) {
    for (const double blocks_of_room : {0.5, 3.5, 100.0}) {
      SCOPED_TRACE(testing::Message() << instances << " instances, " << blocks_of_room << " blocks of room");
      ShrinkingMachine machine;
      const std::uint64_t block_bytes = kBlockChars * 2;
      const std::uint64_t reserve = procfs::SafetyReserve(machine.total);
      machine.available_at_start = reserve + static_cast<std::uint64_t>(blocks_of_room * double(block_bytes));
      std::vector<std::unique_ptr<LinuxServices>> programs;
      for (int i = 0; i < instances; ++i) {
        programs.push_back(std::make_unique<LinuxServices>("/proc", "/sys/fs/cgroup", machine.Source()));
      }
      std::vector<std::unique_ptr<Block>> blocks;
      std::vector<bool> done(std::size_t(instances), false);
      for (int left = instances; left > 0;) {
        for (int i = 0; i < instances; ++i) {
          if (done[std::size_t(i)]) continue;
          auto block = programs[std::size_t(i)]->CommitSpaceBlock(kBlockChars);
          if (!block) {
            done[std::size_t(i)] = true;
            --left;
            continue;
          }
          blocks.push_back(std::move(block));
          machine.committed += block_bytes;
        }
      }
      EXPECT_EQ(blocks.size(), std::size_t(blocks_of_room));
      EXPECT_GE(machine.available_at_start - machine.committed, reserve);
    }
  }
}

TEST(LinuxBlocks, RefusedWhenTheRoomCannotBeRead) {
  LinuxServices services("/proc", "/sys/fs/cgroup", [] { return std::optional<MemoryRoom>(); });
  EXPECT_EQ(services.CommitSpaceBlock(kBlockChars), nullptr);
  // Nor without a meminfo to read it from.
  LinuxServices blind(Root("no_such_root"));
  EXPECT_EQ(blind.CommitSpaceBlock(kBlockChars), nullptr);
}

TEST(LinuxBlocks, RefusedAtTheLimitOfTheProcessCgroup) {
  // The fixture machine has 8 GB available; its user.slice holds 768 of 1024 MiB, so with
  // a tenth of the limit kept free about 153 MiB can still be committed.
  const std::string cgroups = std::string(ORVANE_TEST_DATA_DIR) + "/cgroup/v2";
  LinuxServices services(Root("cgroup_v2"), cgroups);
  EXPECT_NE(services.CommitSpaceBlock(kBlockChars), nullptr);
  EXPECT_EQ(services.CommitSpaceBlock(80 * kBlockChars), nullptr);
}

MemoryRoom PlentyOfRoom() { return MemoryRoom{1ull << 40, 1ull << 39, {}}; }

TEST(LinuxBlocks, EveryCharacterIsASpace) {
  LinuxServices services("/proc", "/sys/fs/cgroup", [] { return std::optional(PlentyOfRoom()); });
  for (const std::size_t chars : {kBlockChars, kBlockChars + 1, std::size_t{3}, std::size_t{0}}) {
    SCOPED_TRACE(chars);
    const auto block = services.CommitSpaceBlock(chars);
    ASSERT_NE(block, nullptr);
    const auto* spaces = dynamic_cast<const procfs::SpaceBlock*>(block.get());
    ASSERT_NE(spaces, nullptr);
    ASSERT_EQ(spaces->chars(), chars);
    EXPECT_TRUE(std::all_of(spaces->data(), spaces->data() + chars,
                            [](char16_t c) { return c == 0x0020; }));
  }
}

TEST(LinuxBlocks, FreeingABlockGivesItsPagesBackAtOnce) {
  LinuxServices services("/proc", "/sys/fs/cgroup", [] { return std::optional(PlentyOfRoom()); });
  constexpr std::size_t kBlocks = 32;  // 64 MiB
  const std::uint64_t start = SelfStatusBytes("VmRSS:");
  std::vector<std::unique_ptr<Block>> blocks;
  for (std::size_t i = 0; i < kBlocks; ++i)
    blocks.push_back(services.CommitSpaceBlock(kBlockChars));
  const std::uint64_t held = SelfStatusBytes("VmRSS:");
  blocks.clear();
  const std::uint64_t freed = SelfStatusBytes("VmRSS:");
  EXPECT_GE(held, start + 60 * kMiB) << "every page of every block is written";
  EXPECT_LE(freed + 60 * kMiB, held) << "and handed back when the block goes";
}

TEST(LinuxBlocks, SizesBeyondTheAddressSpaceAreRefused) {
  LinuxServices services("/proc", "/sys/fs/cgroup", [] { return std::optional(PlentyOfRoom()); });
  EXPECT_EQ(services.CommitSpaceBlock(~std::size_t{0} / 2 + 1), nullptr);  // bytes would wrap
  EXPECT_EQ(procfs::SpaceBlock::Create(~std::size_t{0} / 4), nullptr);     // no such mapping
}

// ---------------------------------------------------------------- links

// A temporary directory put first on PATH, holding recording stand-ins for the desktop's
// opener and a browser. Each run writes its program name, working directory, argument count
// and arguments (one a line) to a record file of its own.
class OpenerTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orvane-opener-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    bin_ = dir_ / "bin";
    records_ = dir_ / "records";
    fs::create_directories(bin_);
    fs::create_directories(records_);
    const std::string script =
        "#!/bin/sh\n"
        "out='" +
        records_.string() +
        "/'$$\n"
        "{ echo \"name=${0##*/}\"; echo \"cwd=$(pwd)\"; echo \"argc=$#\";\n"
        "  for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$out.tmp\" && mv \"$out.tmp\" "
        "\"$out\"\n";
    for (const char* name : {"xdg-open", "recording-browser"}) {
      std::ofstream(bin_ / name) << script;
      fs::permissions(bin_ / name, fs::perms::owner_all);
    }
    if (const char* path = std::getenv("PATH")) saved_path_ = path;
    if (const char* browser = std::getenv("BROWSER")) saved_browser_ = browser;
    ::setenv("PATH", (bin_.string() + ":" + saved_path_.value_or("/usr/bin:/bin")).c_str(), 1);
    ::unsetenv("BROWSER");
  }

  void TearDown() override {
    Restore("PATH", saved_path_);
    Restore("BROWSER", saved_browser_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  // The records written so far, once `count` of them exist (or after a generous wait).
  std::vector<std::vector<std::string>> Records(std::size_t count) {
    std::vector<std::vector<std::string>> records;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (true) {
      records.clear();
      for (const auto& entry : fs::directory_iterator(records_)) {
        if (entry.path().extension() == ".tmp") continue;
        std::ifstream file(entry.path());
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) lines.push_back(line);
        records.push_back(lines);
      }
      if (records.size() >= count || std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::sort(records.begin(), records.end());
    return records;
  }

  // Children of this process in the given states ("Z": ended, not reaped), by pid.
  static std::vector<pid_t> Children(const std::string& states) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream file(entry.path() / "stat");
      std::string stat;
      std::getline(file, stat);
      // "pid (comm) state ppid ...": comm may hold anything, so read from its end.
      const std::size_t close = stat.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(stat.substr(close + 1));
      char state = 0;
      long parent = 0;
      if (rest >> state >> parent && parent == ::getpid() && states.find(state) != std::string::npos)
        found.push_back(pid_t(std::stol(name)));
    }
    return found;
  }

  // Whether every child of this process has ended (within a generous wait).
  static bool ChildrenEnded() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Children("RSDTt").empty()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  static int Entries(const char* directory) {
    return int(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
  }
  static int Threads() { return Entries("/proc/self/task"); }

  // Children of this process that have ended but were not reaped, once the reapers have
  // had their chance.
  static std::vector<std::string> Zombies() {
    std::vector<std::string> zombies;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
      zombies.clear();
      for (pid_t pid : Children("Z")) zombies.push_back(std::to_string(pid));
      if (zombies.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return zombies;
  }

  fs::path dir_, bin_, records_;
  std::optional<std::string> saved_path_, saved_browser_;
};

using Lines = std::vector<std::string>;

TEST_F(OpenerTest, ShellExecuteHandsTheFileToTheOpenerAsOneArgument) {
  LinuxServices services;
  const std::string sneaky = "a;touch " + (dir_ / "x").string() + " $(touch " +
                             (dir_ / "y").string() + ") `touch " + (dir_ / "z").string() +
                             "` it's \"quoted\" & $HOME | *";
  const std::string parameters = "--unused";
  EXPECT_GT(
      services.ShellExecuteA(0x1234, "open", "mailto:maker@example.com", &parameters, nullptr, 0),
      32);
  EXPECT_GT(services.ShellExecuteA(0x1234, "open", sneaky, nullptr, nullptr, 0), 32);

  const auto records = Records(2);
  const std::string cwd = fs::current_path().string();
  const std::vector<Lines> expected = {
      {"name=xdg-open", "cwd=" + cwd, "argc=1", sneaky},
      {"name=xdg-open", "cwd=" + cwd, "argc=1", "mailto:maker@example.com"},
  };
  EXPECT_EQ(records, expected);
  for (const char* file : {"x", "y", "z"}) EXPECT_FALSE(fs::exists(dir_ / file)) << file;
  EXPECT_EQ(Zombies(), std::vector<std::string>{});
}

TEST_F(OpenerTest, ShellExecuteRunsTheOpenerInTheGivenDirectory) {
  LinuxServices services;
  const std::string directory = dir_.string();
  EXPECT_GT(services.ShellExecuteA(0, "OPEN", "https://www.example.com/", nullptr, &directory, 1),
            32);
  const std::vector<Lines> expected = {
      {"name=xdg-open", "cwd=" + directory, "argc=1", "https://www.example.com/"}};
  EXPECT_EQ(Records(1), expected);
  EXPECT_EQ(Zombies(), std::vector<std::string>{});
}

TEST_F(OpenerTest, ShellExecuteRefusesWhatItCannotOpenSafely) {
  LinuxServices services;
  const std::string missing = (dir_ / "no-such-directory").string();
  const struct {
    const char* name;
    std::string operation, file;
    const std::string* directory;
  } cases[] = {
      {"an option instead of a file", "open", "--help", nullptr},
      {"nothing to open", "open", "", nullptr},
      {"a NUL inside", "open", std::string("mailto:a\0b", 10), nullptr},
      {"an unknown operation", "print", "mailto:maker@example.com", nullptr},
      {"a directory that is not there", "open", "mailto:maker@example.com", &missing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::intptr_t result =
        services.ShellExecuteA(0, c.operation, c.file, nullptr, c.directory, 0);
    EXPECT_LE(result, 32);
    EXPECT_GE(result, 0);
  }
  EXPECT_EQ(Records(0), std::vector<Lines>{});
}

TEST_F(OpenerTest, MissingOpenerIsAnErrorAndNothingElse) {
  const fs::path empty = dir_ / "empty";
  fs::create_directories(empty);
  ::setenv("PATH", empty.c_str(), 1);
  LinuxServices services;
  const std::intptr_t result =
      services.ShellExecuteA(0, "open", "mailto:maker@example.com", nullptr, nullptr, 0);
  EXPECT_LE(result, 32);
  EXPECT_GT(result, 0);
  ::setenv("BROWSER", "no-such-browser", 1);
  const auto browser = services.CreateBrowser();
  ASSERT_NE(browser, nullptr);
  browser->SetVisible(true);
  browser->Navigate("https://www.example.com/");  // silently nothing
  EXPECT_EQ(Zombies(), std::vector<std::string>{});
}

TEST_F(OpenerTest, EachBrowserOpensItsAddressWithBrowserOrTheOpener) {
  LinuxServices services;
  const std::string address =
      "https://pay.example.com/app-merchant-proxy/"
      "controller.action?p0_Cmd=Buy&p2_Order=&hmac=0f;ls";
  auto first = services.CreateBrowser();
  ASSERT_NE(first, nullptr);
  first->SetVisible(true);
  first->Navigate(address);
  ASSERT_EQ(Records(1).size(), 1u);

  ::setenv("BROWSER", "recording-browser", 1);
  auto second = services.CreateBrowser();
  ASSERT_NE(second, nullptr);
  second->SetVisible(true);
  second->Navigate(address);
  first.reset();  // releasing a browser object closes nothing

  const std::string cwd = fs::current_path().string();
  const std::vector<Lines> expected = {
      {"name=recording-browser", "cwd=" + cwd, "argc=1", address},
      {"name=xdg-open", "cwd=" + cwd, "argc=1", address},
  };
  EXPECT_EQ(Records(2), expected);
  EXPECT_EQ(Zombies(), std::vector<std::string>{});
}

TEST_F(OpenerTest, BrowserListRunsItsFirstUsableCommandElseTheOpener) {
  LinuxServices services;
  const std::string address = "https://pay.example.net/x?a=1&b=$(id)";
  const std::string cwd = fs::current_path().string();
  ::setenv("BROWSER", "no-such-browser:recording-browser --new-window %s:xdg-open", 1);
  services.CreateBrowser()->Navigate(address);
  ASSERT_EQ(Records(1).size(), 1u);
  // An address the browser would read as one of its options, or that cannot pass whole as
  // one argument, goes nowhere.
  for (const std::string& refused : {std::string("--new-instance"), std::string("-"), std::string("a\0b", 3),
                                    std::string()}) {
    services.CreateBrowser()->Navigate(refused);
  }
  ::setenv("BROWSER", "no-such-browser:also-missing %s", 1);
  services.CreateBrowser()->Navigate(address);
  const std::vector<Lines> expected = {
      {"name=recording-browser", "cwd=" + cwd, "argc=2", "--new-window", address},
      {"name=xdg-open", "cwd=" + cwd, "argc=1", address},
  };
  ASSERT_TRUE(ChildrenEnded());
  EXPECT_EQ(Records(0), expected);  // all there is, once every child has ended
  EXPECT_EQ(Zombies(), std::vector<std::string>{});
}

// A browser may stay open for hours: a hundred of them must not keep a hundred threads (each
// with its stack's address space) or descriptors (which would fill the table) waiting, and
// each must still be collected when it ends.
TEST_F(OpenerTest, LongRunningChildrenAreReapedWithoutAThreadEach) {
  constexpr int kChildren = 100;
  const auto started_since = [](const std::vector<pid_t>& before) {
    std::vector<pid_t> fresh;
    for (pid_t pid : Children("RSDTtZ"))
      if (std::find(before.begin(), before.end(), pid) == before.end()) fresh.push_back(pid);
    return fresh;
  };
  // Collected means gone from the process table altogether, not merely ended.
  const auto collected = [](const std::vector<pid_t>& pids) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      const std::vector<pid_t> left = Children("RSDTtZ");
      const bool any = std::any_of(pids.begin(), pids.end(), [&](pid_t p) {
        return std::find(left.begin(), left.end(), p) != left.end();
      });
      if (!any) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };

  const std::vector<pid_t> before = Children("RSDTtZ");
  ASSERT_EQ(procfs::SpawnDetached("sleep", {"600"}), 0);  // the reaper's thread, if any, starts
  const int threads = Threads();
  const int descriptors = Entries("/proc/self/fd");
  for (int i = 1; i < kChildren; ++i) ASSERT_EQ(procfs::SpawnDetached("sleep", {"600"}), 0);
  EXPECT_LE(Threads(), threads) << "a thread per child";
  EXPECT_LE(Entries("/proc/self/fd"), descriptors) << "a descriptor held per running child";

  const std::vector<pid_t> ours = started_since(before);
  ASSERT_EQ(ours.size(), std::size_t(kChildren));
  for (pid_t pid : ours) ::kill(pid, SIGKILL);
  EXPECT_TRUE(collected(ours)) << "children left as zombies";
  EXPECT_EQ(Zombies(), std::vector<std::string>{});
  EXPECT_LE(Threads(), threads);
  EXPECT_LE(Entries("/proc/self/fd"), descriptors) << "a descriptor kept per child";

  // A child started once the reaper has nothing left to wait for is collected too.
  const std::vector<pid_t> idle = Children("RSDTtZ");
  ASSERT_EQ(procfs::SpawnDetached("sleep", {"0.2"}), 0);
  const std::vector<pid_t> late = started_since(idle);
  ASSERT_EQ(late.size(), 1u);
  EXPECT_TRUE(collected(late));
}

}  // namespace
}  // namespace platform
