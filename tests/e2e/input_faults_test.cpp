// The real program under input it cannot keep up with: a key held down, whose auto-repeat
// the X server turns into presses, and a storm of presses queued far faster than releases run.
//
// Releases are counted by the program's read calls: every block a release commits reads the
// memory figures afresh (/proc/meminfo and the files of the memory groups it is in, some
// fifteen reads a block), while the ticks read three files a second. Processor time cannot
// count them: on a loaded machine one release took anything from 0.4 to 2.5 s of it, as the
// kernel found huge pages ready or compacted memory for them.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "e2e/support/orvane_app.h"
#include "e2e/support/proc_status.h"
#include "e2e/support/release_progress.h"

namespace e2e {
namespace {

// Read calls of a half second in which no release runs: a tick or two.
constexpr long long kQuietReads = 8;
// Read calls besides the releases while a test's phase lasts: its ticks and the one walk over
// the program's mappings that its first working-set trim makes (some seventy reads).
constexpr long long kOtherReads = 400;

// Waits until the program shows no release and reads no more than its ticks do for a second
// and a half; its read calls by then. Nothing when it never came to rest, or when it read more
// than `most` first (a count it has no business reaching: no use waiting for it).
std::optional<long long> ReadsOnceIdle(OrvaneApp& app, std::chrono::milliseconds timeout,
                                       std::optional<long long> most = std::nullopt) {
  std::optional<long long> idle_at;
  std::optional<long long> last = ReadCalls(app.Pid());
  bool beyond = false;
  int quiet = 0;
  PollUntil(
      [&] {
        const auto now = ReadCalls(app.Pid());
        if (now && most && *now > *most) return beyond = true;
        const auto image = app.Capture();
        const bool rests = now && last && *now - *last <= kQuietReads && image && ReleaseProgressGone(*image);
        last = now;
        quiet = rests ? quiet + 1 : 0;
        if (quiet >= 3) idle_at = now;
        return idle_at.has_value();
      },
      timeout, 500ms);
  return idle_at;
}

// Starts the program (through `launcher`, if any), waits for it to rest, and presses its
// release key once; the read calls of that one release and the count once it is over.
struct OneRelease {
  long long reads = 0;
  long long after = 0;
};

testing::AssertionResult PressOnce(OrvaneApp& app, OneRelease* out) {
  if (!app.MoveTo(layout::kBareX, layout::kBareY)) return testing::AssertionFailure() << "the pointer does not move";
  const auto start = ReadsOnceIdle(app, 30s);
  if (!start) return testing::AssertionFailure() << "the program never came to rest after starting";
  if (!app.Keys("alt+c")) return testing::AssertionFailure() << "xdotool failed to press alt+c";
  const auto after = ReadsOnceIdle(app, 120s);
  if (!after) return testing::AssertionFailure() << "the program never came to rest after one press";
  *out = {*after - *start, *after};
  // A release this machine grants (almost) no block reads no more than the ticks do, and then
  // no count of releases can be told from them.
  if (out->reads < 4 * kOtherReads) {
    return testing::AssertionFailure() << "one release read only " << out->reads
                                       << " times: too little memory to spare here to count releases by";
  }
  return testing::AssertionSuccess();
}

TEST(InputFaults, AReleaseKeyHeldDownIsOneRelease) {
  OrvaneApp app;
  ASSERT_TRUE(app.Start());
  OneRelease one;
  ASSERT_TRUE(PressOnce(app, &one));

  // Held for two seconds: the server repeats the key some thirty times meanwhile.
  ASSERT_TRUE(app.X().Run({"xdotool", "keydown", "alt+c"}).Ok());
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(app.X().Run({"xdotool", "keyup", "alt+c"}).Ok());
  const auto after_held = ReadsOnceIdle(app, 120s);
  ASSERT_TRUE(after_held) << "the program never came to rest after the held key";
  const long long held = *after_held - one.after;
  // A second release would read as much again.
  EXPECT_LE(held, one.reads + one.reads / 2 + kOtherReads)
      << "one press read " << one.reads << " times, the held key " << held;
  EXPECT_TRUE(app.Running());
}

TEST(InputFaults, AStormOfPressesUnderASmallStackLeavesTheProgramRunningAndIdle) {
  OrvaneApp app;
  // A stack of 1 MiB, as `ulimit -s 1024` gives: nesting that grows with the backlog ends
  // in a crash well before the storm is over.
  app.SetLauncher({"prlimit", "--stack=1048576", "--"});
  ASSERT_TRUE(app.Start());
  OneRelease one;
  ASSERT_TRUE(PressOnce(app, &one));

  ASSERT_TRUE(app.X().Run({"xdotool", "key", "--repeat", "3000", "--delay", "0", "alt+c"}).Ok());
  // The storm is with the server now. What the program still owes it is a few releases: each
  // drops the presses that reached it while it ran, one arriving later starts one more, and a
  // loaded server hands its backlog over in pieces (three releases' worth came after the storm
  // on two busy processors). A program that kept the backlog would run thousands, one after
  // another.
  const auto sent = ReadCalls(app.Pid());
  ASSERT_TRUE(sent);
  const long long most = *sent + 10 * one.reads;
  const auto idle = ReadsOnceIdle(app, 300s, most);
  ASSERT_TRUE(app.Running()) << "orvane ended: " << DescribeStatus(app.Process().Status());
  const long long owed = ReadCalls(app.Pid()).value_or(-1) - *sent;
  EXPECT_TRUE(idle) << "after the storm the program read " << owed << " times, one release " << one.reads
                    << ", and had not come to rest";
  // And it still answers: its exit key ends it.
  ASSERT_TRUE(app.Keys("alt+x"));
  EXPECT_TRUE(ExitedWith(app.WaitExit(10s), 0));
}

}  // namespace
}  // namespace e2e
