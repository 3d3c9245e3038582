// The real program when what surrounds it misbehaves without going away: a $BROWSER that
// holds shell syntax, an X server or the program itself stopped for a while.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/orvane_app.h"
#include "e2e/support/private_display.h"
#include "e2e/support/recording_opener.h"

namespace e2e {
namespace {

TEST(EnvironmentFaults, ShellSyntaxInBrowserRunsNothing) {
  RecordingOpener opener;
  ASSERT_TRUE(opener.Ok());
  const std::filesystem::path marker = std::filesystem::path(opener.Directory()) / "ran";
  const std::string values[] = {
      "xdg-open; touch '" + marker.string() + "'",
      "$(touch '" + marker.string() + "')",
      "xdg-open && touch '" + marker.string() + "' #",
      "`touch '" + marker.string() + "'`",
  };
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    OrvaneApp app;
    app.SetLauncher({"env", "BROWSER=" + value});
    ASSERT_TRUE(app.Start({.display = {}, .path_prefix = opener.Directory()}));
    const std::size_t recorded_before = opener.Recorded().size();
    ASSERT_TRUE(app.ClickAt(layout::kDonationLink.x + 12, layout::kDonationLink.CentreY()));
    // The opener's record of the address, then the end of every child the click started: a
    // shell would be that child, so whatever it ran before or after the opener is done.
    const bool opened = PollUntil(
        [&] {
          const std::vector<std::string> now = opener.Recorded();
          return now.size() > recorded_before && now.back().rfind("http", 0) == 0;
        },
        10s, 20ms);
    ASSERT_TRUE(opened) << "nothing was opened";
    EXPECT_TRUE(PollUntil([&] { return ChildrenOf(app.Pid()).empty(); }, 10s, 20ms))
        << "the opener did not end";
    EXPECT_FALSE(std::filesystem::exists(marker)) << "the value ran as a shell command";
    // The value is read as a list of commands cut into words, never by a shell: either its
    // first word names no program and the desktop's opener gets the address, or the words
    // ("xdg-open", "&&", "touch", …) are handed over as they are, the address last.
    const std::vector<std::string> recorded = opener.Recorded();
    EXPECT_EQ(recorded.back().rfind("http", 0), 0u) << recorded.back();
    EXPECT_TRUE(app.Running()) << DescribeStatus(app.Process().Status());
  }
}

TEST(EnvironmentFaults, AStoppedXServerOrProgramIsWaitedForAndTheWindowGoesOn) {
  const struct {
    const char* name;
    bool server;  // else the program is stopped
  } cases[] = {{"the X server", true}, {"the program", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateDisplay server;
    ASSERT_TRUE(server.Ok()) << "cannot start a private Xvfb";
    OrvaneApp app;
    ASSERT_TRUE(app.Start({.display = server.Display(), .path_prefix = {}}));
    const auto before = app.Capture();
    ASSERT_TRUE(before);
    const auto stop = [&](int signal) {
      return c.server ? server.Server().Signal(signal) : app.Process().Signal(signal);
    };
    ASSERT_TRUE(stop(SIGSTOP));
    std::this_thread::sleep_for(3s);
    ASSERT_TRUE(stop(SIGCONT));
    EXPECT_TRUE(app.Running()) << DescribeStatus(app.Process().Status());
    // The ticks go on: within a few seconds the lines are redrawn and the window answers.
    const auto after = app.WaitForImage(
        [&](const Image& i) { return CountPixels(i, layout::kTextLine[0], IsDark) > 20; }, 10s);
    EXPECT_TRUE(after) << "the window was not drawn again";
    ASSERT_TRUE(app.Keys("alt+x"));
    EXPECT_TRUE(ExitedWith(app.WaitExit(10s), 0));
  }
}

}  // namespace
}  // namespace e2e
