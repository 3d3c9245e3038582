// The 32-bit orvane.exe where its 2 GiB of address space run out: it is not large-address-aware,
// so a release on a machine with more than about a gigabyte in use asks for more blocks than its
// address space holds. The commits stop there; the meter still runs to its end, the report
// follows and the program goes on.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e/support/memory_ballast.h"
#include "e2e/support/pixels.h"
#include "wine/wine_app.h"

namespace wine {
namespace {

namespace layout = e2e::layout;
namespace colours = e2e::colours;

// The COFF header's characteristics of a PE file; -1 when it is none.
long PeCharacteristics(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto at = [&](std::size_t offset, int size) -> long {
    if (offset + std::size_t(size) > bytes.size()) return -1;
    long v = 0;
    for (int i = size - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[offset + std::size_t(i)]);
    return v;
  };
  const long pe = at(0x3C, 4);
  if (bytes.size() < 2 || bytes.compare(0, 2, "MZ") != 0 || pe < 0 || at(std::size_t(pe), 4) != 0x4550) return -1;
  return at(std::size_t(pe) + 22, 2);
}

long MegabytesInUse() {
  std::ifstream in("/proc/meminfo");
  std::string name;
  long value = 0, total = -1;
  while (in >> name >> value) {
    if (name == "MemTotal:") total = value / 1024;
    in.ignore(64, '\n');
  }
  const long available = e2e::AvailableMegabytes();
  return total < 0 || available < 0 ? -1 : total - available;
}

TEST(WineAddressSpace, TheProgramIsNotLargeAddressAware) {
  const long characteristics = PeCharacteristics(ORVANE_WINDOWS_EXE);
  ASSERT_GE(characteristics, 0) << ORVANE_WINDOWS_EXE << " is no PE file";
  constexpr long kLargeAddressAware = 0x0020;
  // The 64-bit program is large-address-aware by nature; the 32-bit one keeps its 2 GiB.
  EXPECT_EQ((characteristics & kLargeAddressAware) != 0, ORVANE_WINDOWS_BITS == 64);
}

TEST(WineAddressSpace, AReleaseThatFillsTheAddressSpaceRunsItsMeterToTheEndAndReports) {
  if (ORVANE_WINDOWS_BITS != 32) GTEST_SKIP() << "only a 32-bit program's address space is smaller than a release";
  // A release makes one block of 2 MiB per megabyte in use less 32, at most 1,024: 2 GiB, more
  // than the address space holds, from 1,056 MB in use; 1,300 leaves no doubt. What is missing
  // this test takes itself, if the machine can spare it.
  const long in_use = MegabytesInUse();
  ASSERT_GT(in_use, 0);
  e2e::MemoryBallast ballast;
  if (in_use < 1300) {
    const long needed = 1300 - in_use;
    if (e2e::AvailableMegabytes() < needed + 3000)
      GTEST_SKIP() << "the machine cannot spare " << needed << " MB to fill the program's address space";
    ballast.Take(std::size_t(needed));
    ASSERT_TRUE(ballast.Held());
  }

  WineApp app;
  ASSERT_TRUE(app.Start());
  ASSERT_TRUE(app.ClickAt(layout::kReleaseButton.CentreX(), layout::kReleaseButton.CentreY()));
  const ReleaseSeen release = app.WatchRelease(90s);
  ASSERT_TRUE(release.shown) << "the progress meter never showed";
  ASSERT_TRUE(release.over) << "the release never finished";
  const auto report = app.WaitForImage(ReportShown, 5s);
  EXPECT_TRUE(report.has_value()) << "no report of the gain";
  EXPECT_TRUE(app.Process().Running());
}

}  // namespace
}  // namespace wine
