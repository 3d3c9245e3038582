// The real program when its surroundings fail: the X server going away under it, and the
// termination requests a desktop session or a terminal sends.
#include <gtest/gtest.h>

#include <csignal>

#include "e2e/support/orvane_app.h"
#include "e2e/support/private_display.h"

namespace e2e {
namespace {

struct SignalCase {
  const char* name;
  int signal;
};

TEST(X11Faults, TheProgramEndsWithStatusZeroWhenItsXServerGoesAway) {
  // A server of the test's own, so that killing it takes nothing else with it.
  const SignalCase cases[] = {{"server shut down (SIGTERM)", SIGTERM}, {"server killed (SIGKILL)", SIGKILL}};
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateDisplay server;
    ASSERT_TRUE(server.Ok()) << "cannot start a private Xvfb";
    OrvaneApp app;
    ASSERT_TRUE(app.Start({.display = server.Display(), .path_prefix = {}}));
    ASSERT_TRUE(server.Server().Signal(c.signal));
    ASSERT_TRUE(server.Server().WaitExit(10s)) << "the X server did not stop";
    const auto status = app.WaitExit(5s);
    EXPECT_TRUE(ExitedWith(status, 0)) << DescribeStatus(status);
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

}  // namespace
}  // namespace e2e
