// Days of running in fast motion: a million status ticks and a thousand releases on the
// headless display must leave the heap and the descriptor table where they were.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <filesystem>

#include "app/frm_main.h"
#include "platform/services_wrapper.h"
#include "support/fake_services.h"
#include "support/headless_app.h"

namespace {

// System figures that change every tick (so every text and meter repaints), without the
// recording a test fake does for these calls: a recording would itself grow the heap. The
// rest (the trim, which the fake only counts) go to the fake.
class ChangingSystem : public platform::ServicesWrapper {
 public:
  using ServicesWrapper::ServicesWrapper;
  std::uint64_t ticks = 0;
  std::size_t live_blocks = 0;

  void GlobalMemoryStatus(platform::MEMORYSTATUS* s) override {
    ++ticks;
    s->dwTotalPhys = 2048ull << 20;
    s->dwAvailPhys = (512ull + ticks % 97) << 20;
    s->dwTotalVirtual = 4096ull << 20;
    s->dwAvailVirtual = (3000ull + ticks % 13) << 20;
    s->dwTotalPageFile = 4096ull << 20;
    s->dwAvailPageFile = (2000ull + ticks % 31) << 20;
  }
  platform::NTSTATUS NtQuerySystemInformation(int info_class, void* buffer, std::uint32_t length,
                                              std::uint32_t*) override {
    std::memset(buffer, 0, length);
    const std::int64_t time = std::int64_t(ticks) * 10'000'000;
    const std::int64_t idle = std::int64_t(ticks) * 10'000'000 - std::int64_t(ticks % 7) * 1'000'000;
    switch (info_class) {
      case platform::SystemBasicInformation: static_cast<unsigned char*>(buffer)[40] = 1; break;
      case platform::SystemTimeOfDayInformation: std::memcpy(static_cast<char*>(buffer) + 8, &time, 8); break;
      case platform::SystemPerformanceInformation: std::memcpy(buffer, &idle, 8); break;
      default: return platform::STATUS_INVALID_INFO_CLASS;
    }
    return platform::STATUS_SUCCESS;
  }
  std::unique_ptr<platform::Block> CommitSpaceBlock(std::size_t) override {
    struct Counted : platform::Block {
      std::size_t& live;
      explicit Counted(std::size_t& l) : live(l) { ++live; }
      ~Counted() override { --live; }
    };
    return std::make_unique<Counted>(live_blocks);
  }
};

std::size_t HeapInUse() { return mallinfo2().uordblks; }

std::size_t OpenDescriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(Endurance, MillionTicksAndThousandReleasesLeaveHeapAndDescriptors) {
  testing_support::HeadlessApp h;
  fakes::FakeServices rest;
  ChangingSystem system(rest);
  frmMain form(system);
  form.Show();
  h.app.DoEvents();
  const toolkit::Point release_button = h.At(form, 300, 75);
  const auto tick = [&] {
    h.display.AdvanceTime(1000);
    h.app.DoEvents();
  };
  const auto release = [&] {
    h.display.MovePointer(release_button);
    h.display.PressButton(toolkit::kLeftButton);
    h.display.ReleaseButton(toolkit::kLeftButton);
    h.app.DoEvents();
    tick();  // the report
  };
  // Warm-up: glyph caches, the first release's table, the allocator's own pools.
  for (int i = 0; i < 2000; ++i) tick();
  for (int i = 0; i < 5; ++i) release();
  malloc_trim(0);
  const std::size_t heap = HeapInUse();
  const std::size_t fds = OpenDescriptors();

  for (int i = 0; i < 1'000'000; ++i) tick();
  malloc_trim(0);
  const std::size_t heap_after_ticks = HeapInUse();
  EXPECT_LE(heap_after_ticks, heap + 64 * 1024) << "a million ticks grew the heap from " << heap;

  // The releases on their own, against a tighter allowance: a thousand of them leaking one
  // small allocation each (32 bytes, a 48-byte chunk) would hide in the ticks' 64 KiB.
  for (int i = 0; i < 1000; ++i) release();
  malloc_trim(0);
  EXPECT_LE(HeapInUse(), heap_after_ticks + 8 * 1024) << "a thousand releases grew the heap from " << heap_after_ticks;
  EXPECT_EQ(OpenDescriptors(), fds);
  EXPECT_EQ(system.live_blocks, 0u);
  EXPECT_EQ(form.lbl(4).Caption().rfind("Successfully released ", 0), 0u);
}

}  // namespace
