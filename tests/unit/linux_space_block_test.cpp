// The release's blocks on Linux: the safety reserve of the machine and of its memory-limited
// groups, instances sharing the room, and the blocks' own pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "platform/linux/linux_services.h"
#include "platform/linux/space_block.h"
#include "support/linux_fixtures.h"

namespace platform {
namespace {

using namespace linux_test;
using procfs::MemoryRoom;

TEST(LinuxBlocks, TheLastBlockGrantedLeavesAtLeast256MiBOrATenthOfMemory) {
  // How many 2 MiB blocks a machine grants when its available memory sits just above or
  // just below the point where two blocks would leave exactly its reserve.
  constexpr std::uint64_t kTwoBlocks = 4 * kMiB;
  constexpr std::uint64_t kTenthOf16GiB = 1'717'986'918;  // 16 GiB / 10, rounded down
  const struct {
    const char* name;
    std::uint64_t total, available;
    std::size_t granted;
  } cases[] = {
      {"1 GiB: 256 MiB kept", 1 * kGiB, 256 * kMiB + kTwoBlocks, 2},
      {"1 GiB: a byte short", 1 * kGiB, 256 * kMiB + kTwoBlocks - 1, 1},
      {"1 GiB: nothing above the reserve", 1 * kGiB, 256 * kMiB, 0},
      {"2 GiB: still 256 MiB, not a tenth", 2 * kGiB, 256 * kMiB + kTwoBlocks, 2},
      {"16 GiB: a tenth kept", 16 * kGiB, kTenthOf16GiB + kTwoBlocks, 2},
      {"16 GiB: a byte short", 16 * kGiB, kTenthOf16GiB + kTwoBlocks - 1, 1},
      {"16 GiB: 256 MiB free is within the tenth", 16 * kGiB, 256 * kMiB + kTwoBlocks, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t committed = 0;
    LinuxServices services("/proc", "/sys/fs/cgroup", [&]() -> std::optional<MemoryRoom> {
      return MemoryRoom{c.total, c.available - committed, {}};
    });
    std::vector<std::unique_ptr<Block>> blocks;
    while (blocks.size() < 10) {
      auto block = services.CommitSpaceBlock(kBlockChars);
      if (!block) break;
      blocks.push_back(std::move(block));
      committed += kBlockChars * 2;
    }
    EXPECT_EQ(blocks.size(), c.granted);
  }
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

}  // namespace
}  // namespace platform
