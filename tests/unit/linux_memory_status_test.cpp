// GlobalMemoryStatus on Linux: fixture /proc trees where each figure must be exact, this
// machine's figures beside free's and in the window, and the address-space limit.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <optional>
#include <utility>

#include "app/frm_main.h"
#include "platform/linux/linux_services.h"
#include "platform/linux/memory_status.h"
#include "support/caption_pixels.h"
#include "support/headless_app.h"
#include "support/linux_fixtures.h"
#include "support/user_emulator.h"

namespace platform {
namespace {

using namespace linux_test;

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

// The window with this machine's own figures: a 64-bit program's address space is a nine-digit
// figure, the longest line the window shows.
TEST(LinuxMemoryStatus, TheWindowShowsThisMachinesLinesWhole) {
  LinuxServices services;
  testing_support::HeadlessApp h;
  frmMain form(services);
  form.Show();
  h.app.DoEvents();
  for (int i = 0; i < 3; ++i) {
    const toolkit::Label& line = form.lbl(i);
    EXPECT_EQ(testing_support::CaptionPixelsAmiss(h, form, line), 0) << line.Caption();
    EXPECT_TRUE(testing_support::CaptionFitsItsBox(line)) << line.Caption();
  }
}

TEST(LinuxMemoryStatus, VirtualSpaceHonoursTheAddressSpaceLimit) {
  SKIP_UNDER_USER_EMULATOR(test_support::kEmulatorKeepsRlimitAs);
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

}  // namespace
}  // namespace platform
