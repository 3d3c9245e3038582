// The release's blocks against the real system where the address space, not the machine,
// runs out first: a 32-bit process has 2 GiB, less than the 1,024 blocks of 2 MiB a release
// may ask for. The commits are refused there, nothing breaks, and the space comes back whole.
// And the window's lines with the real figures, a 64-bit process's address space the longest.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/frm_main.h"
#include "platform/windows/memory_reserve.h"
#include "platform/windows/windows_services.h"
#include "support/caption_pixels.h"
#include "support/headless_app.h"

#include <windows.h>

namespace {

constexpr std::size_t kBlockChars = 1048576;  // 2 MiB of 16-bit spaces, as the release asks

TEST(WindowsAddressSpace, A32BitProcessHasTwoGigabytesAndItsBlocksStopAtTheirEnd) {
  if (sizeof(void*) != 4) GTEST_SKIP() << "a 64-bit process's address space outlasts any release";
  platform::WindowsServices system;
  platform::MEMORYSTATUS status{};
  system.GlobalMemoryStatus(&status);
  // Not large-address-aware: 2 GiB less the reserved top and bottom, shown as 2047M.
  EXPECT_LT(status.dwTotalVirtual, platform::SIZE_T{2048} << 20);
  EXPECT_GT(status.dwTotalVirtual, platform::SIZE_T{2040} << 20);

  std::vector<std::unique_ptr<platform::Block>> blocks;
  while (blocks.size() < 1024) {
    auto block = system.CommitSpaceBlock(kBlockChars);
    if (!block) break;
    blocks.push_back(std::move(block));
  }
  // Refused for want of address space, not by the reserve: the machine still had room.
  MEMORYSTATUSEX ex{};
  ex.dwLength = sizeof ex;
  ASSERT_TRUE(GlobalMemoryStatusEx(&ex));
  if (!platform::windows::RoomForBlock(ex.ullTotalPhys, ex.ullAvailPageFile, 2 * kBlockChars))
    GTEST_SKIP() << "the machine's commit ran out before the address space";
  EXPECT_LT(blocks.size(), 1024u);
  EXPECT_GT(blocks.size(), 800u);  // most of the 2 GiB was had
  const std::size_t had = blocks.size();
  blocks.clear();
  // Freed whole: the same number of blocks can be had again.
  while (blocks.size() < had) {
    auto block = system.CommitSpaceBlock(kBlockChars);
    if (!block) break;
    blocks.push_back(std::move(block));
  }
  EXPECT_EQ(blocks.size(), had);
}

// A 64-bit process's 128 TiB are a nine-digit figure, and what is left of them too: the
// longest line the window shows.
TEST(WindowsAddressSpace, TheWindowShowsTheSystemsLinesWhole) {
  platform::WindowsServices system;
  testing_support::HeadlessApp h;
  frmMain form(system);
  form.Show();
  h.app.DoEvents();
  if (sizeof(void*) == 8) {
    EXPECT_GE(form.pb(1).Max(), 100'000'000) << form.lbl(1).Caption();
  }
  for (int i = 0; i < 3; ++i) {
    const toolkit::Label& line = form.lbl(i);
    EXPECT_EQ(testing_support::CaptionPixelsAmiss(h, form, line), 0) << line.Caption();
    EXPECT_TRUE(testing_support::CaptionFitsItsBox(line)) << line.Caption();
  }
}

}  // namespace
