#pragma once
// The real main window on the headless display with fake system services: memory figures set
// directly, processor results scripted per sample, and hooks that let a test look at the
// window (or post input) at the moments the program reads the memory status, commits a block
// of the release and frees one.
#include <climits>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/frm_main.h"
#include "support/fake_services.h"
#include "support/headless_app.h"

namespace testing_support {

inline constexpr platform::SIZE_T MiB = 1048576;
inline constexpr platform::SIZE_T GiB = 1024 * MiB;

// A record with the six byte counts the window reads.
inline platform::MEMORYSTATUS Memory(platform::SIZE_T total_phys, platform::SIZE_T avail_phys,
                                     platform::SIZE_T total_virtual, platform::SIZE_T avail_virtual,
                                     platform::SIZE_T total_page, platform::SIZE_T avail_page) {
  platform::MEMORYSTATUS m;
  m.dwTotalPhys = total_phys;
  m.dwAvailPhys = avail_phys;
  m.dwTotalVirtual = total_virtual;
  m.dwAvailVirtual = avail_virtual;
  m.dwTotalPageFile = total_page;
  m.dwAvailPageFile = avail_page;
  return m;
}

class HookedServices : public fakes::FakeServices {
 public:
  // Runs before each memory status read is answered, so it may change `memory_status` for it.
  std::function<void()> on_memory_status;
  // Runs before the `request`-th block request (1-based) is answered.
  std::function<void(std::size_t request)> on_commit;
  // Runs just after block `number` (the fake's numbering) has been freed.
  std::function<void(std::size_t number)> on_free;

  void GlobalMemoryStatus(platform::MEMORYSTATUS* status) override {
    if (on_memory_status) on_memory_status();
    FakeServices::GlobalMemoryStatus(status);
  }

  std::unique_ptr<platform::Block> CommitSpaceBlock(std::size_t chars) override {
    if (on_commit) on_commit(block_requests + 1);
    std::unique_ptr<platform::Block> block = FakeServices::CommitSpaceBlock(chars);
    if (!block) return block;
    return std::make_unique<Watched>(std::move(block), *this, blocks_committed);
  }

  // The processor results of the coming samples, in order; kQueryFails makes that sample's
  // first query fail. After the last one, its value repeats. The machine has one processor
  // and each sample lies one second after the one before. Script before the window is built:
  // a new script starts the machine's clocks afresh.
  static constexpr int kQueryFails = INT_MIN;
  void ScriptLoad(std::vector<int> results) {
    auto s = std::make_shared<LoadScript>();
    s->results.assign(results.begin(), results.end());
    nt_function[platform::SystemBasicInformation] = [s]() -> fakes::NtAnswer {
      if (!s->results.empty()) {
        s->last = s->results.front();
        s->results.pop_front();
      }
      if (s->last == kQueryFails) return fakes::NtAnswer::Failure();
      s->pending = s->last;
      return fakes::NtAnswer::Basic(1);
    };
    nt_function[platform::SystemTimeOfDayInformation] = [s] {
      if (s->pending) s->time += 10'000'000;
      return fakes::NtAnswer::TimeOfDay(s->time);
    };
    nt_function[platform::SystemPerformanceInformation] = [s] {
      if (s->pending) s->idle += std::int64_t{100 - *s->pending} * 100'000;
      s->pending.reset();
      return fakes::NtAnswer::Performance(s->idle);
    };
  }

 private:
  struct LoadScript {
    std::deque<int> results;
    int last = 0;
    std::optional<int> pending;  // the result the sample being taken is to give
    std::int64_t time = 50'000'000'000;
    std::int64_t idle = 0;
  };

  class Watched : public platform::Block {
   public:
    Watched(std::unique_ptr<platform::Block> inner, HookedServices& owner, std::size_t number)
        : inner_(std::move(inner)), owner_(owner), number_(number) {}
    ~Watched() override {
      inner_.reset();
      if (owner_.on_free) owner_.on_free(number_);
    }

   private:
    std::unique_ptr<platform::Block> inner_;
    HookedServices& owner_;
    std::size_t number_;
  };
};

// The window with its display. Set `system` up, then Start().
struct MainWindow {
  HeadlessApp h;
  HookedServices system;
  std::unique_ptr<frmMain> form;

  explicit MainWindow(int scale = 1) : h(scale) {
    system.memory_status = Memory(1024 * MiB, 400 * MiB, 2047 * MiB, 1900 * MiB, 2048 * MiB, 1500 * MiB);
    system.ScriptLoad({25});
  }

  // Builds the window, shows it (load, resize, first paint) and pumps once.
  frmMain& Start() {
    form = std::make_unique<frmMain>(system);
    form->Show();
    h.app.DoEvents();
    return *form;
  }

  // The middle of a control, in window pixels.
  static toolkit::Point Centre(const toolkit::Control& c) {
    const toolkit::PixelRect b = c.PixelBounds();
    return {b.x + b.w / 2, b.y + b.h / 2};
  }
  void MoveTo(toolkit::Point p) {
    h.MoveTo(*form, p.x, p.y);
    h.app.DoEvents();
  }
  void Click(toolkit::Point p, int button = toolkit::kLeftButton) { h.Click(*form, p.x, p.y, button); }
  // A click that waits in the input queue until something dispatches it.
  void QueueClick(toolkit::Point p) {
    h.MoveTo(*form, p.x, p.y);
    h.display.PressButton(toolkit::kLeftButton);
    h.display.ReleaseButton(toolkit::kLeftButton);
  }
  void QueueAltKey(char letter) { h.display.PressKey(std::uint32_t(letter), toolkit::kAlt); }
};

}  // namespace testing_support
