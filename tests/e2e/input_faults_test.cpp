// The real program under input it cannot keep up with: a key held down, whose auto-repeat
// the X server turns into presses, and a storm of presses queued far faster than releases run.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/support/orvane_app.h"
#include "e2e/support/release_progress.h"

namespace e2e {
namespace {

// The processor time the process has used so far, in clock ticks (utime + stime).
std::optional<long> ProcessorTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return std::nullopt;
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// Waits until the program has used no processor time for a second and a half and shows no
// release in progress; the ticks it had used by then, or nothing when it never came to rest.
// (A shorter quiet can be the program waiting for a server still busy with the input sent.)
std::optional<long> TicksOnceIdle(OrvaneApp& app, std::chrono::milliseconds timeout) {
  std::optional<long> idle_at;
  std::optional<long> last = ProcessorTicks(app.Pid());
  int quiet = 0;
  PollUntil(
      [&] {
        const auto now = ProcessorTicks(app.Pid());
        const auto image = app.Capture();
        const bool rests = now && last && *now == *last && image && ReleaseProgressGone(*image);
        last = now;
        quiet = rests ? quiet + 1 : 0;
        if (quiet >= 3) idle_at = now;
        return idle_at.has_value();
      },
      timeout, 500ms);
  return idle_at;
}

TEST(InputFaults, AReleaseKeyHeldDownIsOneRelease) {
  OrvaneApp app;
  ASSERT_TRUE(app.Start());
  ASSERT_TRUE(app.MoveTo(layout::kBareX, layout::kBareY));
  const auto start = TicksOnceIdle(app, 10s);
  ASSERT_TRUE(start) << "the program never came to rest after starting";

  // What one press costs: one release.
  ASSERT_TRUE(app.Keys("alt+c"));
  const auto after_one = TicksOnceIdle(app, 30s);
  ASSERT_TRUE(after_one) << "the program never came to rest after one press";
  const long one = *after_one - *start;

  // Held for two seconds: the server repeats the key some thirty times meanwhile.
  ASSERT_TRUE(app.X().Run({"xdotool", "keydown", "alt+c"}).Ok());
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(app.X().Run({"xdotool", "keyup", "alt+c"}).Ok());
  const auto after_held = TicksOnceIdle(app, 60s);
  ASSERT_TRUE(after_held) << "the program never came to rest after the held key";
  const long held = *after_held - *after_one;
  EXPECT_LE(held, 2 * one + 30) << "one press took " << one << " ticks, the held key " << held;
  EXPECT_TRUE(app.Running());
}

TEST(InputFaults, AStormOfPressesUnderASmallStackLeavesTheProgramRunningAndIdle) {
  OrvaneApp app;
  // A stack of 1 MiB, as `ulimit -s 1024` gives: nesting that grows with the backlog ends
  // in a crash well before the storm is over.
  app.SetLauncher({"prlimit", "--stack=1048576", "--"});
  ASSERT_TRUE(app.Start());
  ASSERT_TRUE(app.MoveTo(layout::kBareX, layout::kBareY));
  ASSERT_TRUE(app.X().Run({"xdotool", "key", "--repeat", "3000", "--delay", "0", "alt+c"}).Ok());
  const auto idle = TicksOnceIdle(app, 30s);
  ASSERT_TRUE(app.Running()) << "orvane ended: " << DescribeStatus(app.Process().Status());
  EXPECT_TRUE(idle) << "the program was still busy half a minute after the storm";
  // And it still answers: its exit key ends it.
  ASSERT_TRUE(app.Keys("alt+x"));
  EXPECT_TRUE(ExitedWith(app.WaitExit(10s), 0));
}

}  // namespace
}  // namespace e2e
