// The one reaper collects the children the program starts, and no other: a child another
// part of the process started is still there for its owner to collect, with its status.
#include "platform/linux/child_reaper.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/detached_spawn.h"
#include "e2e/support/proc_status.h"
#include "support/linux_fixtures.h"

namespace platform::spawn {
namespace {

using namespace std::chrono_literals;

// The children of this process that have not been collected (running or ended), sorted.
std::vector<pid_t> Children() { return linux_test::ChildrenIn(); }

// How often the reaper thread has gone to sleep and been woken so far; nullopt while there is
// no such thread.
std::optional<long> ReaperWakeUps() { return e2e::ThreadWakeUps(::getpid(), "orvane-reaper"); }

template <typename Condition>
bool Within(std::chrono::milliseconds timeout, Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(ChildReaper, CollectsItsOwnChildrenAndLeavesOthersToTheirOwners) {
  // Another part of the process starts two children and collects them later: one that has
  // ended before any opener starts, one that ends while the openers run.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(7);
  ASSERT_GT(ended, 0);
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  const pid_t later = ::fork();
  if (later == 0) {
    char c;
    ::close(gate[1]);
    while (::read(gate[0], &c, 1) < 0) {
    }
    ::_exit(9);
  }
  ASSERT_GT(later, 0);
  ::close(gate[0]);
  const std::vector<pid_t> others = {std::min(ended, later), std::max(ended, later)};

  for (int i = 0; i < 5; ++i) ASSERT_EQ(SpawnDetached("sleep", {"0.2"}), 0);
  ::close(gate[1]);  // `later` ends now
  // The openers are collected once they end; the other two stay for their owner.
  EXPECT_TRUE(Within(10s, [&] { return Children() == others; })) << Children().size() << " children";
  // Both others have ended and wait for their owner: nothing wakes the reaper meanwhile, and
  // it collects neither.
  // Once the thread has gone back to sleep after the last opener: the same count twice.
  std::optional<long> wake_ups = ReaperWakeUps();
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(100ms);
    const auto now = ReaperWakeUps();
    if (now == wake_ups) break;
    wake_ups = now;
  }
  ASSERT_TRUE(wake_ups) << "no reaper thread";
  std::this_thread::sleep_for(1200ms);
  EXPECT_EQ(ReaperWakeUps(), wake_ups) << "the reaper woke while nothing of its own ran";
  int status = 0;
  ASSERT_EQ(::waitpid(ended, &status, 0), ended) << "another's child was collected";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
  ASSERT_EQ(::waitpid(later, &status, 0), later) << "another's child was collected";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);

  // With nothing else left, the reaper is back to waiting for any child: a new opener is
  // collected too.
  ASSERT_EQ(SpawnDetached("true", {}), 0);
  EXPECT_TRUE(Within(10s, [&] { return Children().empty(); })) << "an opener was left uncollected";
}

}  // namespace
}  // namespace platform::spawn
