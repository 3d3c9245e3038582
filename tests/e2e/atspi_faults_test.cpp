// The program where accessibility goes wrong runs exactly as without it: no session bus, a bus
// address that leads nowhere, addresses that would start a program (from the environment or
// from the X root window, which any client may set), a bus that dies under a listener, and a
// client that sends nonsense and floods of calls.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/atspi_client.h"
#include "e2e/support/orvane_app.h"
#include "e2e/support/private_display.h"
#include "e2e/support/proc_status.h"
#include "e2e/support/run_tool.h"
#include "e2e/support/temp_dir.h"
#include "support/accessible_table.h"

namespace e2e {
namespace {

// The window is drawn again after two seconds, it started nothing, and Alt+X still ends it.
void ExpectRunningAsUsual(OrvaneApp& app) {
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(app.Running()) << DescribeStatus(app.Process().Status());
  EXPECT_TRUE(ChildrenOf(app.Pid()).empty()) << "the program started a process";
  const auto image = app.WaitForImage(
      [&](const Image& i) { return CountPixels(i, layout::kTextLine[3], IsDark) > 20; }, 10s);
  EXPECT_TRUE(image) << "the window is not drawn";
  ASSERT_TRUE(app.Keys("alt+x"));
  EXPECT_TRUE(ExitedWith(app.WaitExit(10s), 0));
}

TEST(AtspiFaults, WithoutABusOrWithAddressesThatLeadNowhereOrStartProgramsTheWindowRunsAsUsual) {
  TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const std::string marker = (dir.Path() / "started").string();
  const std::string starts_a_program = "unixexec:path=/usr/bin/touch,argv0=touch,argv1=" + marker;
  const struct {
    const char* name;
    std::vector<std::string> environment;
    std::string root_property;  // the X root window's AT_SPI_BUS, when set
  } cases[] = {
      {"no session bus", {"XDG_RUNTIME_DIR=" + dir.Path().string()}, ""},
      {"a session bus that is not there", {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + marker + ".socket"}, ""},
      {"an accessibility bus that would start a program", {"AT_SPI_BUS_ADDRESS=" + starts_a_program}, ""},
      {"a session bus that would start a program", {"DBUS_SESSION_BUS_ADDRESS=" + starts_a_program}, ""},
      {"a root window property that would start a program", {"XDG_RUNTIME_DIR=" + dir.Path().string()},
       starts_a_program},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateDisplay display;
    ASSERT_TRUE(display.Ok());
    if (!c.root_property.empty()) {
      ASSERT_TRUE(RunTool({"xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", c.root_property},
                          EnvironmentFor(display.Display()), true)
                      .Ok());
    }
    OrvaneApp app;
    ASSERT_TRUE(app.Start({.display = display.Display(), .path_prefix = {}, .more_environment = c.environment}));
    ExpectRunningAsUsual(app);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "an address started a program";
  }
}

// The program on a desktop with accessibility and a screen reader listening.
struct ListenedTo {
  PrivateDisplay display;
  std::optional<SessionBus> session;
  std::optional<AtspiClient> client;
  OrvaneApp app;
  std::optional<AtspiRef> application;

  testing::AssertionResult Start() {
    if (!display.Ok()) return testing::AssertionFailure() << "cannot start a private Xvfb";
    session.emplace(display.Display());
    if (!session->Ok()) return testing::AssertionFailure() << "cannot start a session bus";
    client.emplace(*session);
    if (!client->Ok() || !client->Listen()) return testing::AssertionFailure() << "no accessibility bus";
    if (auto r = app.Start({.display = display.Display(), .path_prefix = {}, .more_environment = session->ProgramEnvironment()});
        !r)
      return r;
    application = client->WaitForApplication("Orvane内存整理器", 10s);
    if (!application) return testing::AssertionFailure() << "the registry never listed the program";
    return testing::AssertionSuccess();
  }
};

TEST(AtspiFaults, ABusThatDiesUnderAListenerLeavesTheWindowRunning) {
  ListenedTo d;
  ASSERT_TRUE(d.Start());
  // The session goes, and the accessibility bus and registry with it, while the program
  // sends events each second.
  d.client.reset();
  d.session->Stop();
  ExpectRunningAsUsual(d.app);
}

TEST(AtspiFaults, NonsenseAndFloodsOfCallsAreAnsweredOrRefusedAndTheWindowGoesOn) {
  ListenedTo d;
  ASSERT_TRUE(d.Start());
  AtspiClient& c = *d.client;
  const std::vector<AtspiNode> rows = c.ReadWindow(*d.application);
  ASSERT_EQ(rows.size(), testing_support::MainWindowNodes().size());
  const std::string bus = d.application->bus;
  const AtspiRef label = rows[1].ref, button = rows[2].ref;

  // Calls that name no object, no method, the wrong arguments or impossible ones: each gets an
  // answer (an error), none a crash.
  const std::string huge(1 << 20, 'x');
  EXPECT_EQ(c.Call({bus, "/org/a11y/atspi/accessible/999999"}, "org.a11y.atspi.Accessible", "GetRole", ""), nullptr);
  EXPECT_EQ(c.Call({bus, "/org/a11y/atspi/accessible/01"}, "org.a11y.atspi.Accessible", "GetRole", ""), nullptr);
  EXPECT_EQ(c.Call({bus, "/org/a11y/atspi/accessible/18446744073709551617"}, "org.a11y.atspi.Accessible", "GetRole", ""),
            nullptr);
  EXPECT_EQ(c.Call(label, "org.a11y.atspi.Action", "DoAction", "i", 0), nullptr) << "a label has no action";
  EXPECT_EQ(c.Call(button, "org.a11y.atspi.Action", "DoAction", "i", -1), nullptr);
  EXPECT_EQ(c.Call(button, "org.a11y.atspi.Action", "DoAction", "i", 1 << 30), nullptr);
  EXPECT_EQ(c.Call(button, "org.a11y.atspi.Action", "DoAction", "s", huge.c_str()), nullptr);
  EXPECT_EQ(c.Call(button, "org.a11y.atspi.Component", "GetExtents", "u", 7u), nullptr);
  EXPECT_EQ(c.Call(button, "org.a11y.atspi.Accessible", "NoSuchMethod", ""), nullptr);
  sd_bus_message_unref(c.Call(button, "org.a11y.atspi.Accessible", "GetChildAtIndex", "i", 1 << 30));
  sd_bus_message_unref(c.Call({bus, "/org/a11y/atspi/accessible/root"}, "org.a11y.atspi.Accessible",
                              "GetChildAtIndex", "i", -5));

  // A flood: thousands of calls sent without waiting for their answers.
  for (int i = 0; i < 5000; ++i) {
    sd_bus_call_method_async(c.Bus(), nullptr, bus.c_str(), "/org/a11y/atspi/accessible/root",
                             "org.a11y.atspi.Accessible", "GetChildren", nullptr, nullptr, "");
    sd_bus_call_method_async(c.Bus(), nullptr, bus.c_str(), label.path.c_str(), "org.a11y.atspi.Action", "DoAction",
                             nullptr, nullptr, "i", 0);
  }
  sd_bus_flush(c.Bus());

  // Still the same tree, still answering.
  const AtspiNode again = c.Read(button);
  EXPECT_EQ(again.name, "立即整理(C)");
  EXPECT_EQ(c.ReadWindow(*d.application).size(), rows.size());
  ExpectRunningAsUsual(d.app);
}

TEST(AtspiFaults, ABusThatStopsReadingUnderAListenerLeavesTheWindowRunning) {
  ListenedTo d;
  ASSERT_TRUE(d.Start());
  // The accessibility bus: the daemon whose socket is in the session's runtime directory (the
  // bus launcher that started it detached itself from the session bus).
  const std::string socket = (d.session->Dir().Path() / "at-spi" / "bus").string();
  pid_t bus = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "cmdline");
    std::string command((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (command.find("dbus-daemon") != std::string::npos && command.find("--address=unix:path=" + socket) != std::string::npos)
      bus = pid_t(std::stol(name));
  }
  ASSERT_NE(bus, 0) << "no accessibility bus daemon found";
  ASSERT_EQ(::kill(bus, SIGSTOP), 0);
  struct Resume {
    pid_t pid;
    ~Resume() { ::kill(pid, SIGCONT); }
  } resume{bus};
  // Ticks go on sending events to a bus that reads none of them; the window goes on.
  ExpectRunningAsUsual(d.app);
}

}  // namespace
}  // namespace e2e
