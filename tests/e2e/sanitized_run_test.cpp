// The program built with AddressSanitizer and UndefinedBehaviorSanitizer (the test command's
// sanitized tree, which names it in ORVANE_SANITIZED_BINARY) on servers that each lack one of
// the extensions it can do without: shown, then ended by a termination request, it must end
// with status 0 and without a word from the sanitizers, LeakSanitizer's report at exit
// included (a leak found there turns the status into 1).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/support/orvane_app.h"
#include "e2e/support/private_display.h"
#include "e2e/support/temp_dir.h"

namespace e2e {
namespace {

TEST(SanitizedRun, EndsCleanlyOnServersWithoutEachOptionalExtension) {
  const char* binary = std::getenv("ORVANE_SANITIZED_BINARY");
  if (binary == nullptr || *binary == '\0') {
    GTEST_SKIP() << "no sanitized build named in ORVANE_SANITIZED_BINARY (the test command makes one)";
  }
  TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const struct {
    const char* name;
    std::vector<std::string> server_arguments;
  } cases[] = {
      {"every extension", {}},
      {"no RANDR", {"-extension", "RANDR"}},
      {"no XINERAMA", {"-extension", "XINERAMA"}},
      {"no RANDR nor XINERAMA", {"-extension", "RANDR", "-extension", "XINERAMA"}},
      {"no MIT-SHM", {"-extension", "MIT-SHM"}},
      {"no SHAPE", {"-extension", "SHAPE"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateDisplay server("1024x768x24", c.server_arguments);
    ASSERT_TRUE(server.Ok()) << "cannot start a private Xvfb";
    const std::string err = (dir.Path() / (std::to_string(n++) + ".err")).string();
    OrvaneApp app;
    app.SetLauncher({"sh", "-c", "exec \"$0\" 2>\"" + err + "\""});
    StartOptions options{.display = server.Display(), .path_prefix = {}};
    options.binary = binary;
    options.more_environment = {"ASAN_OPTIONS=detect_leaks=1",
                                "LSAN_OPTIONS=suppressions=" + std::string(ORVANE_SOURCE_DIR) + "/tests/lsan.supp"};
    ASSERT_TRUE(app.Start(options));
    ASSERT_TRUE(app.Process().Signal(SIGTERM));
    // The sanitizers' work at exit takes a moment.
    const auto status = app.WaitExit(20s);
    std::ifstream in(err);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(ExitedWith(status, 0)) << DescribeStatus(status) << "\n" << text;
    EXPECT_EQ(text, "");
  }
}

}  // namespace
}  // namespace e2e
