// The working-set trim on Linux: only the full trim of our own process, and memory the
// process touched and freed given back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/linux/linux_services.h"
#include "support/linux_fixtures.h"

namespace platform {
namespace {

using namespace linux_test;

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

}  // namespace
}  // namespace platform
