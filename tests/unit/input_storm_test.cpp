// Input far faster than the program answers it: thousands of presses of the release command
// queued at once. Each handler that pumps events may take the next press inside itself, so the
// stack must not grow with the backlog, and the program must be idle again once the backlog
// is gone. Run on a thread with a small stack, where unbounded nesting overflows quickly.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <functional>

#include "support/main_window.h"

namespace {

using testing_support::MainWindow;
using testing_support::MiB;

// Runs `work` on a thread of its own with a stack of `bytes`, and waits for it.
void OnSmallStack(std::size_t bytes, const std::function<void()>& work) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  auto* job = new std::function<void()>(work);
  const int started = pthread_create(
      &thread, &attr,
      [](void* arg) -> void* {
        auto* f = static_cast<std::function<void()>*>(arg);
        (*f)();
        delete f;
        return nullptr;
      },
      job);
  pthread_attr_destroy(&attr);
  if (started != 0) delete job;
  ASSERT_EQ(started, 0);
  pthread_join(thread, nullptr);
}

constexpr std::size_t kBlocksPerRelease = 592;  // 1024 MiB with 400 available, less 32

TEST(InputStorm, ABacklogOfReleaseCommandsNeitherOverflowsTheStackNorKeepsTheProgramBusy) {
  enum class Press { kAltC, kClick, kBoth };
  const struct {
    const char* name;
    Press press;
    int count;
  } cases[] = {
      {"8,000 Alt+C", Press::kAltC, 8000},
      {"8,000 clicks", Press::kClick, 8000},
      {"20,000 of both, alternating", Press::kBoth, 20000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t releases = 0, releases_after = 0;
    bool ended = true;
    OnSmallStack(1 << 20, [&] {
      MainWindow w;
      w.system.memory_status.dwTotalPhys = 1024 * MiB;
      w.system.memory_status.dwAvailPhys = 400 * MiB;
      w.Start();
      const toolkit::Point button = MainWindow::Centre(w.form->cmd(1));
      for (int i = 0; i < c.count; ++i) {
        const bool key = c.press == Press::kAltC || (c.press == Press::kBoth && i % 2 == 0);
        if (key) {
          w.QueueAltKey('C');
        } else {
          w.QueueClick(button);
        }
      }
      w.h.app.DoEvents();
      releases = w.system.block_requests / kBlocksPerRelease;
      // The backlog is gone: the next press is one release, and then the program rests.
      w.QueueAltKey('C');
      w.h.app.DoEvents();
      w.h.Run(3000);
      releases_after = w.system.block_requests / kBlocksPerRelease - releases;
      EXPECT_EQ(w.system.live_blocks, 0u);
      ended = w.h.app.Ended();
    });
    RecordProperty(c.name, int(releases));
    EXPECT_GE(releases, 1u);
    // A press dispatched inside a handler that pumps events still counts, a few deep; the
    // rest of the storm is dropped rather than run one release after another for hours.
    EXPECT_LE(releases, 8u);
    EXPECT_EQ(releases_after, 1u);
    EXPECT_FALSE(ended);
  }
}

}  // namespace
