// Links on Linux: ShellExecute and the browser object hand addresses to recording stand-ins
// of the desktop's opener and of $BROWSER, never through a shell, and every child is reaped.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/detached_spawn.h"
#include "platform/linux/linux_services.h"
#include "support/linux_fixtures.h"
#include "support/user_emulator.h"

namespace platform {
namespace {

using namespace linux_test;
namespace fs = std::filesystem;

// A temporary directory put first on PATH, holding recording stand-ins for the desktop's
// opener and a browser. Each run writes its program name, working directory, argument count
// and arguments (one a line) to a record file of its own.
class OpenerTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orvane-opener-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    bin_ = dir_ / "bin";
    records_ = dir_ / "records";
    fs::create_directories(bin_);
    fs::create_directories(records_);
    const std::string script =
        "#!/bin/sh\n"
        "out='" +
        records_.string() +
        "/'$$\n"
        "{ echo \"name=${0##*/}\"; echo \"cwd=$(pwd)\"; echo \"argc=$#\";\n"
        "  for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$out.tmp\" && mv \"$out.tmp\" "
        "\"$out\"\n";
    for (const char* name : {"xdg-open", "recording-browser"}) {
      std::ofstream(bin_ / name) << script;
      fs::permissions(bin_ / name, fs::perms::owner_all);
    }
    if (const char* path = std::getenv("PATH")) saved_path_ = path;
    if (const char* browser = std::getenv("BROWSER")) saved_browser_ = browser;
    ::setenv("PATH", (bin_.string() + ":" + saved_path_.value_or("/usr/bin:/bin")).c_str(), 1);
    ::unsetenv("BROWSER");
  }

  void TearDown() override {
    Restore("PATH", saved_path_);
    Restore("BROWSER", saved_browser_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  // The records written so far, once `count` of them exist (or after a generous wait).
  std::vector<std::vector<std::string>> Records(std::size_t count) {
    std::vector<std::vector<std::string>> records;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (true) {
      records.clear();
      for (const auto& entry : fs::directory_iterator(records_)) {
        if (entry.path().extension() == ".tmp") continue;
        std::ifstream file(entry.path());
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) lines.push_back(line);
        records.push_back(lines);
      }
      if (records.size() >= count || std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::sort(records.begin(), records.end());
    return records;
  }

  // Children of this process in the given states ("Z": ended, not reaped), by pid.
  static std::vector<pid_t> Children(const std::string& states) { return linux_test::ChildrenIn(states); }

  // Whether every child of this process has ended (within a generous wait).
  static bool ChildrenEnded() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Children("RSDTt").empty()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  static int Entries(const char* directory) {
    return int(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
  }
  static int Threads() { return Entries("/proc/self/task"); }

  // Children of this process that have ended but were not reaped, once the reapers have
  // had their chance.
  static std::vector<std::string> Zombies() {
    std::vector<std::string> zombies;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
      zombies.clear();
      for (pid_t pid : Children("Z")) zombies.push_back(std::to_string(pid));
      if (zombies.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return zombies;
  }

  fs::path dir_, bin_, records_;
  std::optional<std::string> saved_path_, saved_browser_;
};

using Lines = std::vector<std::string>;

TEST_F(OpenerTest, ShellExecuteHandsTheFileToTheOpenerAsOneArgument) {
  LinuxServices services;
  const std::string sneaky = "a;touch " + (dir_ / "x").string() + " $(touch " +
                             (dir_ / "y").string() + ") `touch " + (dir_ / "z").string() +
                             "` it's \"quoted\" & $HOME | *";
  const std::string parameters = "--unused";
  EXPECT_GT(
      services.ShellExecuteA(0x1234, "open", "mailto:maker@example.com", &parameters, nullptr, 0),
      32);
  EXPECT_GT(services.ShellExecuteA(0x1234, "open", sneaky, nullptr, nullptr, 0), 32);

  const auto records = Records(2);
  const std::string cwd = fs::current_path().string();
  const std::vector<Lines> expected = {
      {"name=xdg-open", "cwd=" + cwd, "argc=1", sneaky},
      {"name=xdg-open", "cwd=" + cwd, "argc=1", "mailto:maker@example.com"},
  };
  EXPECT_EQ(records, expected);
  for (const char* file : {"x", "y", "z"}) EXPECT_FALSE(fs::exists(dir_ / file)) << file;
  EXPECT_EQ(Zombies(), std::vector<std::string>{});
}

TEST_F(OpenerTest, ShellExecuteRunsTheOpenerInTheGivenDirectory) {
  LinuxServices services;
  const std::string directory = dir_.string();
  EXPECT_GT(services.ShellExecuteA(0, "OPEN", "https://www.example.com/", nullptr, &directory, 1),
            32);
  const std::vector<Lines> expected = {
      {"name=xdg-open", "cwd=" + directory, "argc=1", "https://www.example.com/"}};
  EXPECT_EQ(Records(1), expected);
  EXPECT_EQ(Zombies(), std::vector<std::string>{});
}

TEST_F(OpenerTest, ShellExecuteRefusesWhatItCannotOpenSafely) {
  LinuxServices services;
  const std::string missing = (dir_ / "no-such-directory").string();
  const struct {
    const char* name;
    std::string operation, file;
    const std::string* directory;
  } cases[] = {
      {"an option instead of a file", "open", "--help", nullptr},
      {"nothing to open", "open", "", nullptr},
      {"a NUL inside", "open", std::string("mailto:a\0b", 10), nullptr},
      {"an unknown operation", "print", "mailto:maker@example.com", nullptr},
      {"a directory that is not there", "open", "mailto:maker@example.com", &missing},
  };
  // A missing directory is found by the spawned child's chdir, which an emulator may not report.
  const bool emulated = test_support::UserEmulator() != nullptr;
  for (const auto& c : cases) {
    if (emulated && c.directory != nullptr) continue;
    SCOPED_TRACE(c.name);
    const std::intptr_t result =
        services.ShellExecuteA(0, c.operation, c.file, nullptr, c.directory, 0);
    EXPECT_LE(result, 32);
    EXPECT_GE(result, 0);
  }
  EXPECT_EQ(Records(0), std::vector<Lines>{});
  if (emulated) SKIP_UNDER_USER_EMULATOR(test_support::kEmulatorHidesExecErrors);
}

TEST_F(OpenerTest, MissingOpenerIsAnErrorAndNothingElse) {
  SKIP_UNDER_USER_EMULATOR(test_support::kEmulatorHidesExecErrors);
  const fs::path empty = dir_ / "empty";
  fs::create_directories(empty);
  ::setenv("PATH", empty.c_str(), 1);
  LinuxServices services;
  const std::intptr_t result =
      services.ShellExecuteA(0, "open", "mailto:maker@example.com", nullptr, nullptr, 0);
  EXPECT_LE(result, 32);
  EXPECT_GT(result, 0);
  ::setenv("BROWSER", "no-such-browser", 1);
  const auto browser = services.CreateBrowser();
  ASSERT_NE(browser, nullptr);
  browser->SetVisible(true);
  browser->Navigate("https://www.example.com/");  // silently nothing
  EXPECT_EQ(Zombies(), std::vector<std::string>{});
}

TEST_F(OpenerTest, EachBrowserOpensItsAddressWithBrowserOrTheOpener) {
  LinuxServices services;
  const std::string address =
      "https://pay.example.com/app-merchant-proxy/"
      "controller.action?p0_Cmd=Buy&p2_Order=&hmac=0f;ls";
  auto first = services.CreateBrowser();
  ASSERT_NE(first, nullptr);
  first->SetVisible(true);
  first->Navigate(address);
  ASSERT_EQ(Records(1).size(), 1u);

  ::setenv("BROWSER", "recording-browser", 1);
  auto second = services.CreateBrowser();
  ASSERT_NE(second, nullptr);
  second->SetVisible(true);
  second->Navigate(address);
  first.reset();  // releasing a browser object closes nothing

  const std::string cwd = fs::current_path().string();
  const std::vector<Lines> expected = {
      {"name=recording-browser", "cwd=" + cwd, "argc=1", address},
      {"name=xdg-open", "cwd=" + cwd, "argc=1", address},
  };
  EXPECT_EQ(Records(2), expected);
  EXPECT_EQ(Zombies(), std::vector<std::string>{});
}

TEST_F(OpenerTest, BrowserListRunsItsFirstUsableCommandElseTheOpener) {
  LinuxServices services;
  const std::string address = "https://pay.example.net/x?a=1&b=$(id)";
  const std::string cwd = fs::current_path().string();
  ::setenv("BROWSER", "no-such-browser:recording-browser --new-window %s:xdg-open", 1);
  services.CreateBrowser()->Navigate(address);
  ASSERT_EQ(Records(1).size(), 1u);
  // An address the browser would read as one of its options, or that cannot pass whole as
  // one argument, goes nowhere.
  for (const std::string& refused : {std::string("--new-instance"), std::string("-"), std::string("a\0b", 3),
                                    std::string()}) {
    services.CreateBrowser()->Navigate(refused);
  }
  ::setenv("BROWSER", "no-such-browser:also-missing %s", 1);
  services.CreateBrowser()->Navigate(address);
  const std::vector<Lines> expected = {
      {"name=recording-browser", "cwd=" + cwd, "argc=2", "--new-window", address},
      {"name=xdg-open", "cwd=" + cwd, "argc=1", address},
  };
  ASSERT_TRUE(ChildrenEnded());
  EXPECT_EQ(Records(0), expected);  // all there is, once every child has ended
  EXPECT_EQ(Zombies(), std::vector<std::string>{});
}

// A browser may stay open for hours: a hundred of them must not keep a hundred threads (each
// with its stack's address space) or descriptors (which would fill the table) waiting, and
// each must still be collected when it ends.
TEST_F(OpenerTest, LongRunningChildrenAreReapedWithoutAThreadEach) {
  constexpr int kChildren = 100;
  const auto started_since = [](const std::vector<pid_t>& before) {
    std::vector<pid_t> fresh;
    for (pid_t pid : Children("RSDTtZ"))
      if (std::find(before.begin(), before.end(), pid) == before.end()) fresh.push_back(pid);
    return fresh;
  };
  // Collected means gone from the process table altogether, not merely ended.
  const auto collected = [](const std::vector<pid_t>& pids) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      const std::vector<pid_t> left = Children("RSDTtZ");
      const bool any = std::any_of(pids.begin(), pids.end(), [&](pid_t p) {
        return std::find(left.begin(), left.end(), p) != left.end();
      });
      if (!any) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };

  const std::vector<pid_t> before = Children("RSDTtZ");
  ASSERT_EQ(spawn::SpawnDetached("sleep", {"600"}), 0);  // the reaper's thread, if any, starts
  const int threads = Threads();
  const int descriptors = Entries("/proc/self/fd");
  for (int i = 1; i < kChildren; ++i) ASSERT_EQ(spawn::SpawnDetached("sleep", {"600"}), 0);
  EXPECT_LE(Threads(), threads) << "a thread per child";
  EXPECT_LE(Entries("/proc/self/fd"), descriptors) << "a descriptor held per running child";

  const std::vector<pid_t> ours = started_since(before);
  ASSERT_EQ(ours.size(), std::size_t(kChildren));
  for (pid_t pid : ours) ::kill(pid, SIGKILL);
  EXPECT_TRUE(collected(ours)) << "children left as zombies";
  EXPECT_EQ(Zombies(), std::vector<std::string>{});
  EXPECT_LE(Threads(), threads);
  EXPECT_LE(Entries("/proc/self/fd"), descriptors) << "a descriptor kept per child";

  // A child started once the reaper has nothing left to wait for is collected too.
  const std::vector<pid_t> idle = Children("RSDTtZ");
  ASSERT_EQ(spawn::SpawnDetached("sleep", {"0.2"}), 0);
  const std::vector<pid_t> late = started_since(idle);
  ASSERT_EQ(late.size(), 1u);
  EXPECT_TRUE(collected(late));
}

}  // namespace
}  // namespace platform
