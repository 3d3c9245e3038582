// A real screen reader hears the window: Orca, on a session of the test's own, says the
// release button's name when Tab brings the focus onto it. What Orca would say is in its debug
// log as "SPEECH OUTPUT" lines, with or without a speech server to say it aloud.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/atspi_client.h"
#include "e2e/support/orvane_app.h"
#include "e2e/support/private_display.h"

namespace e2e {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Orca, SaysTheReleaseButtonWhenTheFocusMovesOntoIt) {
  PrivateDisplay display;
  ASSERT_TRUE(display.Ok()) << "cannot start a private Xvfb";
  SessionBus session(display.Display());
  ASSERT_TRUE(session.Ok()) << "cannot start a session bus (dbus-daemon)";
  const std::string log = (session.Dir().Path() / "orca.log").string();

  SpawnOptions options;
  options.quiet = true;
  options.environment = EnvironmentFor(display.Display());
  std::erase_if(options.environment, [](const std::string& e) {
    return e.rfind("XDG_RUNTIME_DIR=", 0) == 0 || e.rfind("HOME=", 0) == 0;
  });
  for (const std::string& e : session.ProgramEnvironment()) options.environment.push_back(e);
  options.environment.push_back("HOME=" + session.Dir().Path().string());
  int error = 0;
  ChildProcess orca = ChildProcess::Spawn({"orca", "--debug-file=" + log}, options, &error);
  if (!orca.Started()) GTEST_SKIP() << "Orca cannot start here (errno " << error << "): is it installed?";
  // Orca is up once it has registered for events with the registry.
  AtspiClient registry(session);
  ASSERT_TRUE(registry.Ok()) << "no accessibility bus";
  const auto listening = [&] {
    sd_bus_message* r = registry.Call({"org.a11y.atspi.Registry", "/org/a11y/atspi/registry"}, "org.a11y.atspi.Registry",
                                      "GetRegisteredEvents", "");
    bool any = r != nullptr && sd_bus_message_enter_container(r, 'a', "(ss)") > 0 && !sd_bus_message_at_end(r, 0);
    sd_bus_message_unref(r);
    return any;
  };
  if (!PollUntil([&] { return !orca.Running() || listening(); }, 30s, 100ms) || !orca.Running()) {
    orca.Kill();
    GTEST_SKIP() << "Orca did not come up here (" << (orca.Running() ? "it registered for no events" : "it ended")
                 << "); the end of its log: " << [&] {
                      const std::string t = ReadAll(log);
                      return t.substr(t.size() > 3000 ? t.size() - 3000 : 0);
                    }();
  }

  OrvaneApp app;
  ASSERT_TRUE(app.Start({.display = display.Display(), .path_prefix = {}, .more_environment = session.ProgramEnvironment()}));
  // The window opens with the focus on 立即整理(C); Tab goes to 退出程序(X) and back.
  ASSERT_TRUE(app.Keys("Tab"));
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(app.Keys("Tab"));
  std::this_thread::sleep_for(2s);
  // Orca writes its log out in full as it ends.
  ASSERT_TRUE(orca.Signal(SIGTERM));
  EXPECT_TRUE(orca.WaitExit(15s)) << "Orca did not end";
  const std::string text = ReadAll(log);
  std::vector<std::string> speech;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.find("SPEECH OUTPUT: '") != std::string::npos) speech.push_back(line);
  const auto said = [&](const char* what) {
    return std::any_of(speech.begin(), speech.end(), [&](const std::string& l) { return l.find(what) != std::string::npos; });
  };
  std::string all;
  for (const std::string& l : speech) all += l + "\n";
  EXPECT_TRUE(said("退出程序(X) push button")) << "Orca said:\n" << all;
  EXPECT_TRUE(said("立即整理(C) push button")) << "Orca said:\n" << all;
  ASSERT_TRUE(app.Keys("alt+x"));
  EXPECT_TRUE(ExitedWith(app.WaitExit(10s), 0));
}

}  // namespace
}  // namespace e2e
