// The real program when its surroundings fail: the X server going away under it, the
// termination requests a desktop session or a terminal sends, a /proc file that reads wrong
// for a moment, and a user who clicks far faster than the program answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>

#include "app/build_texts.h"
#include "e2e/support/memory_ballast.h"
#include "e2e/support/mount_namespace.h"
#include "e2e/support/orvane_app.h"
#include "e2e/support/private_display.h"
#include "e2e/support/recording_opener.h"
#include "e2e/support/release_progress.h"
#include "e2e/support/snapshot_figures.h"
#include "e2e/support/temp_dir.h"

namespace e2e {
namespace {

struct SignalCase {
  const char* name;
  int signal;
};

TEST(X11Faults, ALostXServerEndsTheProgramWithStatusOneAndALineSayingSo) {
  // A server of the test's own, so that killing it takes nothing else with it.
  const SignalCase cases[] = {{"server shut down (SIGTERM)", SIGTERM}, {"server killed (SIGKILL)", SIGKILL}};
  TempDir dir;
  ASSERT_TRUE(dir.Ok());
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateDisplay server;
    ASSERT_TRUE(server.Ok()) << "cannot start a private Xvfb";
    const std::string err = (dir.Path() / (std::to_string(c.signal) + ".err")).string();
    OrvaneApp app;
    // The shell only sends standard error to the file and execs: the process is the program's.
    app.SetLauncher({"sh", "-c", "exec \"$0\" 2>\"" + err + "\""});
    ASSERT_TRUE(app.Start({.display = server.Display(), .path_prefix = {}}));
    ASSERT_TRUE(server.Server().Signal(c.signal));
    ASSERT_TRUE(server.Server().WaitExit(10s)) << "the X server did not stop";
    const auto status = app.WaitExit(5s);
    EXPECT_TRUE(ExitedWith(status, 1)) << DescribeStatus(status);
    std::ifstream in(err);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("display " + server.Display() + " was lost"), std::string::npos) << text;
  }
}

TEST(X11Faults, TerminationRequestsEndTheProgramCleanly) {
  const SignalCase cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.name);
    OrvaneApp app;
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(app.Process().Signal(c.signal));
    const auto status = app.WaitExit(5s);
    // Ended by its own hand, not by the signal: the window is taken down and nothing is lost.
    EXPECT_TRUE(ExitedWith(status, 0)) << DescribeStatus(status);
    // The window is gone from the display with the program.
    EXPECT_TRUE(PollUntil([&] { return !app.X().GeometryOf(app.Window()); }, 5s, 50ms));
  }
}

// Whether the physical memory meter of `image` ends its fill where the system's figures, read
// by the snapshot tool just before and just after, put it (within a column). `why` says how not.
bool PhysicalMeterFollowsTheSystem(const std::optional<Image>& image,
                                   const std::optional<std::vector<std::string>>& before,
                                   const std::optional<std::vector<std::string>>& after, std::string* why) {
  if (!image || !before || !after) {
    *why = "no capture or no snapshot figures";
    return false;
  }
  const auto a = ParseMemoryLine(before->front());
  const auto b = ParseMemoryLine(after->front());
  if (!a || !b) {
    *why = "unreadable snapshot line " + before->front();
    return false;
  }
  const Rect meter = layout::kMeter[0];
  const int e1 = ExpectedFillEnd(meter, a->value, a->max);
  const int e2 = ExpectedFillEnd(meter, b->value, b->max);
  const int shown = FillEnd(*image, meter);
  std::ostringstream out;
  out << "fill ends at column " << shown << ", figures " << a->value << "/" << a->max << " then " << b->value
      << "/" << b->max << " put it at " << e1 << ".." << e2;
  *why = out.str();
  return shown >= std::min(e1, e2) - 1 && shown <= std::max(e1, e2) + 1;
}

struct MeminfoFault {
  const char* name;
  const char* text;
  bool line_moves;  // whether the physical memory line reads differently while the file is laid over
};

TEST(ProcFaults, AMeminfoThatReadsWrongForAMomentLeavesTheProgramRunningAndItsFiguresRecover) {
  const auto allowed = MountNamespacesAllowed();
  if (!allowed) GTEST_SKIP() << "mount namespaces are not permitted here: " << allowed.message();
  const std::string display = DefaultDisplay();
  ASSERT_FALSE(display.empty()) << "no DISPLAY to run the window on";
  NamespacedOrvane app;
  ASSERT_TRUE(app.Start(display, OrvaneBinary()));

  // Words where numbers belong, laid over the real /proc the program reads. The other ways a
  // /proc can read wrong (nothing, a file cut short, an available figure beyond the total) go
  // to the real window and services on the headless display (tests/unit/proc_faults_test.cpp).
  const MeminfoFault faults[] = {
      {"garbled", "MemTotal:       lots kB\nMemAvailable:   -5 kB\nSwapTotal: \nSwapFree", true},
  };
  TempDir dir;
  ASSERT_TRUE(dir.Ok());
  for (const MeminfoFault& f : faults) {
    SCOPED_TRACE(f.name);
    const std::string file = (dir.Path() / "meminfo").string();
    {
      std::ofstream out(file, std::ios::trunc);
      out << f.text;
      ASSERT_TRUE(out.good());
    }
    const auto before_fault = app.Capture();
    ASSERT_TRUE(before_fault);
    ASSERT_TRUE(app.BindOver(file, "/proc/meminfo"));
    ASSERT_EQ(app.ReadInNamespace("/proc/meminfo").value_or("(unreadable)"), f.text)
        << "the program's namespace does not show the laid-over file";
    // A second and a half, a tick or two, of the wrong file; every capture meanwhile must show
    // a window still drawing its physical memory line and a well-formed meter.
    int captures = 0;
    bool line_changed = false;
    std::string insane;
    PollUntil(
        [&] {
          const auto image = app.Capture();
          if (!image) {
            insane = "the window could not be captured";
          } else {
            ++captures;
            if (AreaDiffers(*before_fault, *image, layout::kTextLine[0])) line_changed = true;
            if (CountPixels(*image, layout::kTextLine[0], IsDark) <= 20)
              insane = "the physical memory line is blank";
            if (FillEnd(*image, layout::kMeter[0]) < layout::kMeter[0].x) {
              insane = "the physical memory meter is malformed";
            }
          }
          return !insane.empty();
        },
        1500ms, 100ms);
    const bool alive = app.Running();
    ASSERT_TRUE(app.Unbind("/proc/meminfo"));
    ASSERT_TRUE(alive) << "orvane ended on the wrong /proc/meminfo: "
                       << DescribeStatus(app.Process().Status());
    EXPECT_TRUE(insane.empty()) << insane;
    EXPECT_GT(captures, 3);
    // The ticks went on reading the file: a zero they could not read shows, and so does the
    // laid-over total in place of an available figure beyond it.
    EXPECT_EQ(line_changed, f.line_moves)
        << (f.line_moves ? "the physical memory line did not follow the file"
                         : "the line left the meter's value");

    // The real file back: within a few ticks the meter stands at the system's figures again.
    std::string why;
    const bool recovered = PollUntil(
        [&] {
          const auto before = SnapshotCaptions(1);
          const auto image = app.Capture();
          const auto after = SnapshotCaptions(1);
          return PhysicalMeterFollowsTheSystem(image, before, after, &why);
        },
        8s, 200ms);
    EXPECT_TRUE(recovered) << "the physical memory meter did not come back: " << why;
  }
  EXPECT_TRUE(app.Running());
  ASSERT_TRUE(app.Process().Signal(SIGTERM));
  EXPECT_TRUE(ExitedWith(app.Process().WaitExit(5s), 0));
}

TEST(ClickFaults, AHundredQuickLinkClicksOpenAHundredTimesAndLeaveNoChildBehind) {
  RecordingOpener opener;
  ASSERT_TRUE(opener.Ok());
  OrvaneApp app;
  ASSERT_TRUE(app.Start({.display = {}, .path_prefix = opener.Directory()}));
  ASSERT_TRUE(app.MoveTo(layout::kHomepageLink.x + 12, layout::kHomepageLink.CentreY()));
  ASSERT_TRUE(app.X().Run({"xdotool", "click", "--repeat", "100", "--delay", "20", "1"}).Ok());

  // Each click runs one opener, each opener writes one line; they may finish in any order.
  const bool all = PollUntil([&] { return opener.Recorded().size() >= 100; }, 60s, 100ms);
  EXPECT_TRUE(all) << "only " << opener.Recorded().size() << " of 100 clicks reached the opener";
  EXPECT_TRUE(app.Running());
  // Every opener ends and is reaped.
  EXPECT_TRUE(PollUntil([&] { return ChildrenOf(app.Pid()).empty(); }, 20s, 50ms))
      << ChildrenOf(app.Pid()).size() << " children of the program remain, "
      << ZombieChildrenOf(app.Pid()).size() << " of them zombies";
  const std::vector<std::string> recorded = opener.Recorded();
  EXPECT_EQ(recorded.size(), 100u);
  EXPECT_EQ(std::count(recorded.begin(), recorded.end(), std::string(build_texts::HomepageUrl)), 100);
  EXPECT_TRUE(app.Running());
}

TEST(ClickFaults, TwentyReleaseClicksQueuedWhileAReleaseRunsAllEndAndGiveEveryBlockBack) {
  OrvaneApp app;
  ASSERT_TRUE(app.Start());
  // Memory this test holds is memory in use, which the release commits blocks for: enough to
  // keep the progress meter up while the further clicks arrive.
  const long available = AvailableMegabytes();
  MemoryBallast ballast(available > 2048 ? 256 : available > 1024 ? 64 : 0);
  const auto resident_before = app.ResidentKb();
  ASSERT_TRUE(resident_before);

  const Rect button = layout::kReleaseButton;
  ASSERT_TRUE(app.ClickAt(button.CentreX(), button.CentreY()));
  ASSERT_TRUE(app.WaitForImage(ReleaseProgressShown, 10s)) << "the first click started no release";
  ASSERT_TRUE(app.X().Run({"xdotool", "click", "--repeat", "20", "--delay", "10", "1"}).Ok());
  {
    // Otherwise the clicks came after the release, and this test tried nothing.
    const auto i = app.Capture();
    ASSERT_TRUE(i);
    EXPECT_TRUE(ReleaseProgressShown(*i)) << "the first release ended before the further clicks were sent";
  }

  // However the program deals with the clicks that arrived meanwhile, the releases all end.
  const auto done = app.WaitForImage(ReleaseOverWithReport, 90s);
  ASSERT_TRUE(app.Running()) << "orvane ended: " << DescribeStatus(app.Process().Status());
  EXPECT_TRUE(done) << "the progress meter never gave way to the green report";
  ASSERT_TRUE(app.MoveTo(layout::kBareX, layout::kBareY));
  // No release is left holding its blocks.
  const bool settled = PollUntil(
      [&] {
        const auto now = app.ResidentKb();
        return now && *now < *resident_before + 16 * 1024;
      },
      30s, 50ms);
  EXPECT_TRUE(settled) << "resident " << *resident_before << " kB before, " << app.ResidentKb().value_or(-1)
                       << " kB after the releases";
  // And after them all the window still answers its access keys.
  const auto after = app.Capture();
  ASSERT_TRUE(after);
  EXPECT_TRUE(ReleaseOverWithReport(*after)) << "a release runs again, or the report went away";
  ASSERT_TRUE(app.Keys("alt+x"));
  EXPECT_TRUE(ExitedWith(app.WaitExit(10s), 0));
}

}  // namespace
}  // namespace e2e
