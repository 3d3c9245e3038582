// The parts of the Windows layer that are plain computation: the basic record's translation,
// the release's reserve, the key table and the GBK text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/types.h"
#include "platform/windows/gbk.h"
#include "platform/windows/memory_reserve.h"
#include "platform/windows/system_records.h"
#include "support/gbk_cases.h"
#include "toolkit/backend.h"
#include "toolkit/backends/win32/win32_keys.h"

namespace {

using platform::windows::ClassicBasicInformation;
using platform::windows::RoomForBlock;
using platform::windows::SafetyReserve;

template <class T>
T At(const unsigned char* bytes, std::size_t offset) {
  T v{};
  std::memcpy(&v, bytes + offset, sizeof v);
  return v;
}

TEST(WindowsRecords, TheBasicRecordOfA64BitProcessTakesTheClassicLayout) {
  unsigned char native[64] = {};
  for (std::uint32_t i = 0; i < 7; ++i) std::memcpy(native + 4 * i, &i, 4);  // 32-bit fields 0..6
  const std::uint64_t lowest = 0x10000, highest = 0x7FFFFFFEFFFF, mask = 0xFF;
  std::memcpy(native + 32, &lowest, 8);
  std::memcpy(native + 40, &highest, 8);
  std::memcpy(native + 48, &mask, 8);
  native[56] = 12;

  unsigned char classic[platform::kBasicInformationLength];
  std::memset(classic, 0xEE, sizeof classic);
  ClassicBasicInformation(native, classic);
  for (std::uint32_t i = 0; i < 7; ++i) EXPECT_EQ(At<std::uint32_t>(classic, 4 * i), i);
  EXPECT_EQ(At<std::uint32_t>(classic, 28), 0x10000u);
  EXPECT_EQ(At<std::uint32_t>(classic, 32), 0xFFFFFFFFu);  // clamped, not cut to its low half
  EXPECT_EQ(At<std::uint32_t>(classic, 36), 0xFFu);
  EXPECT_EQ(classic[40], 12);
  EXPECT_EQ(classic[41], 0);
  EXPECT_EQ(classic[43], 0);
}

TEST(WindowsRecords, ABlockIsRefusedWhenItWouldCrossTheReserve) {
  constexpr std::uint64_t MiB = 1 << 20, GiB = 1024 * MiB;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(SafetyReserve(1 * GiB), 256 * MiB);  // the floor on a small machine
  EXPECT_EQ(SafetyReserve(2560 * MiB), 256 * MiB);
  EXPECT_EQ(SafetyReserve(16 * GiB), 16 * GiB / 10);

  // Available commit already holds available physical memory: the two are never added up.
  struct Case {
    std::uint64_t total, avail_commit, bytes;
    bool allowed;
  } const cases[] = {
      {1 * GiB, 258 * MiB, 2 * MiB, true},         // leaves exactly the reserve
      {1 * GiB, 258 * MiB - 1, 2 * MiB, false},    // one byte short
      {1 * GiB, 256 * MiB, 2 * MiB, false},        // physical memory left does not make up for it
      {1 * GiB, 0, 2 * MiB, false},
      {4 * GiB, 210 * MiB, 2 * MiB, false},        // 210 MiB of each left against a 409 MiB reserve
      {4 * GiB, 412 * MiB, 2 * MiB, true},
      {16 * GiB, 2 * GiB, 2 * MiB, true},
      {16 * GiB, 1 * GiB, 2 * MiB, false},         // 10 % of 16 GiB is more than 1 GiB
      {kMax, kMax, 2 * MiB, true},                 // no wrap at the top
      {1 * GiB, 300 * MiB, kMax, false},
      {1 * GiB, kMax, kMax, false},
      {1 * GiB, kMax, kMax - 256 * MiB, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoomForBlock(c.total, c.avail_commit, c.bytes), c.allowed)
        << c.total << " " << c.avail_commit << " " << c.bytes;
  }
}

std::uint32_t UsLayout(unsigned vk) {
  switch (vk) {
    case 0xBD: return '-';
    case 0xDE: return '\'';
    case 0x70: return 0;  // F1 has no character
    default: return 0;
  }
}

TEST(WindowsKeys, VirtualKeysBecomeTheToolkitsKeys) {
  using toolkit::win32::KeyFromVirtualKey;
  struct Case {
    unsigned vk;
    std::uint32_t key;
  } const cases[] = {
      {'X', 'x'}, {'A', 'a'}, {'Z', 'z'}, {'0', '0'}, {'9', '9'},
      {0x09, toolkit::kKeyTab}, {0x0D, toolkit::kKeyReturn}, {0x1B, toolkit::kKeyEscape}, {0x20, ' '},
      {0x10, 0}, {0x11, 0}, {0x12, 0},  // Shift, Ctrl and Alt alone are no keys
      {0xBD, '-'}, {0xDE, '\''}, {0x70, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyFromVirtualKey(c.vk, UsLayout), c.key) << c.vk;
  EXPECT_EQ(KeyFromVirtualKey(0xBD, nullptr), 0u);
}

TEST(WindowsText, TheDonationTextIsGbk) {
  // The same bytes iconv gives on Linux (tests/unit/gbk_iconv_test.cpp).
  for (const auto& c : testing_support::kGbkCases) EXPECT_EQ(platform::windows::Utf8ToGbk(c.utf8), c.gbk) << c.name;
}

}  // namespace
