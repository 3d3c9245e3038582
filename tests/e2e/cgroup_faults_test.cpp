// The release inside a memory-limited control group the program cannot see as usual: a
// cgroup namespace of its own (the group reads as the root), or the hierarchy hidden from
// it, while another process of the group holds much of the limit; or with its descriptor
// table as full as a small limit and many running openers would make it. The release must
// wake no out-of-memory killer and still run to its end and report. Needs root and the
// cgroup v1 memory controller (or skips, saying why).
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/support/memory_ballast.h"
#include "e2e/support/orvane_app.h"
#include "e2e/support/proc_status.h"
#include "e2e/support/release_progress.h"
#include "e2e/support/temp_dir.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr long kMiB = 1 << 20;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A child of this process's own v1 memory group with a limit, removed again at the end.
class LimitedGroup {
 public:
  explicit LimitedGroup(long limit_bytes, const std::string& name = "orvane-e2e") {
    std::ifstream cgroup("/proc/self/cgroup");
    std::string own;
    for (std::string line; std::getline(cgroup, line);) {
      const std::size_t first = line.find(':'), second = line.find(':', first + 1);
      if (second != std::string::npos && line.substr(first + 1, second - first - 1) == "memory") {
        own = line.substr(second + 1);
      }
    }
    if (own.empty()) {
      why_ = "no cgroup v1 memory controller for this process";
      return;
    }
    const fs::path parent = fs::path("/sys/fs/cgroup/memory") / own.substr(1);
    path_ = parent / (name + "-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::create_directory(path_, ec);
    if (ec) {
      why_ = "cannot make a memory group under " + parent.string() + ": " + ec.message();
      path_.clear();
      return;
    }
    SetLimit(limit_bytes);
  }

  // Removes the group and makes it again at the same path with `limit_bytes`; the group must
  // hold no process.
  bool MakeAgain(long limit_bytes) {
    if (::rmdir(path_.c_str()) != 0 || ::mkdir(path_.c_str(), 0755) != 0) return false;
    SetLimit(limit_bytes);
    return Ok();
  }
  ~LimitedGroup() {
    for (pid_t pid : holders_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    std::error_code ec;
    // A group goes once its processes have; the program's may take a moment to be reaped.
    for (int i = 0; i < 50 && !path_.empty() && fs::exists(path_); ++i) {
      if (::rmdir(path_.c_str()) == 0) break;
      ::usleep(100'000);
    }
  }
  LimitedGroup(const LimitedGroup&) = delete;
  LimitedGroup& operator=(const LimitedGroup&) = delete;

  bool Ok() const { return why_.empty(); }
  const std::string& Why() const { return why_; }
  // Moves the process `pid` (all its threads) into the group.
  bool Take(pid_t pid) const {
    std::ofstream procs(Procs());
    procs << pid;
    procs.flush();
    return bool(procs);
  }
  std::string Procs() const { return (path_ / "cgroup.procs").string(); }

  // OOM kills in the group so far (memory.oom_control's "oom_kill", Linux 4.13 and later).
  std::optional<long> OomKills() const {
    std::istringstream in(ReadAll(path_ / "memory.oom_control"));
    std::string key;
    long value = 0;
    while (in >> key >> value) {
      if (key == "oom_kill") return value;
    }
    return std::nullopt;
  }

  // The most the group has held so far, in bytes.
  long PeakBytes() const { return std::stol("0" + ReadAll(path_ / "memory.max_usage_in_bytes")); }

  // Another process of the group holding `megabytes`, written in full; false when it could
  // not be started or did not get them.
  bool Hold(std::size_t megabytes) {
    int ready[2];
    if (::pipe(ready) != 0) return false;
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(ready[0]);
      const std::string pid = std::to_string(::getpid());
      std::ofstream(Procs()) << pid;
      MemoryBallast ballast(megabytes);
      const char ok = ballast.Held() ? '1' : '0';
      if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char ok = '0';
    const bool answered = child > 0 && ::read(ready[0], &ok, 1) == 1;
    ::close(ready[0]);
    if (child > 0) holders_.push_back(child);
    return answered && ok == '1';
  }
  bool HoldersAlive() const {
    for (pid_t pid : holders_) {
      if (::waitpid(pid, nullptr, WNOHANG) != 0) return false;
    }
    return true;
  }

 private:
  fs::path path_;
  std::string why_;
  std::vector<pid_t> holders_;

  void SetLimit(long limit_bytes) {
    std::ofstream(path_ / "memory.limit_in_bytes") << limit_bytes;
    if (std::stol(ReadAll(path_ / "memory.limit_in_bytes")) > limit_bytes) why_ = "the limit did not take";
    // With swap accounting, swap counts against the limit too: the group cannot escape it there.
    if (fs::exists(path_ / "memory.memsw.limit_in_bytes")) {
      std::ofstream(path_ / "memory.memsw.limit_in_bytes") << limit_bytes;
    }
  }
};

// MemTotal less MemAvailable, in bytes: what the release takes as memory in use.
long MachineInUseBytes() {
  std::istringstream in(ReadAll("/proc/meminfo"));
  long total = 0, available = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string key;
    long kb = 0;
    fields >> key >> kb;
    if (key == "MemTotal:") total = kb;
    if (key == "MemAvailable:") available = kb;
  }
  return (total - available) * 1024;
}

// A release asks for a block per megabyte in use: on a quiet machine there is too little in use
// for it to reach the group's limit, so the test holds it itself, outside the group. All of
// it where the machine has the room: what others hold comes and goes (a release running in
// another test holds gigabytes for a second), so only our own holding is sure to stay.
void HoldInUseAtLeast(MemoryBallast& ballast, long bytes) {
  constexpr long kSpare = 512 * kMiB;
  const long available = long(AvailableMegabytes()) * kMiB;
  if (available > bytes + kSpare) {
    ballast.Take(std::size_t(bytes / kMiB));
    return;
  }
  const long in_use = MachineInUseBytes();
  if (in_use < bytes) ballast.Take(std::size_t((bytes - in_use) / kMiB) + 64);
}

// The launcher: into the group first (by the shell that execs the rest), then `rest`.
std::vector<std::string> IntoGroup(const LimitedGroup& group, const std::string& then,
                                   std::vector<std::string> rest) {
  std::vector<std::string> argv{"sh", "-c", "echo $$ > '" + group.Procs() + "' && " + then + "exec \"$@\"", "sh"};
  argv.insert(argv.end(), rest.begin(), rest.end());
  return argv;
}

TEST(CgroupFaults, AReleaseInAGroupItCannotSeeAsUsualWakesNoOutOfMemoryKiller) {
  struct Case {
    const char* name;
    const char* then;  // shell commands run in the group before the program
    std::vector<std::string> rest;
  };
  const Case cases[] = {
      {"a cgroup namespace of its own", "", {"unshare", "--cgroup", "--"}},
      {"the hierarchy hidden by a mount over /sys/fs/cgroup", "mount -t tmpfs tmpfs /sys/fs/cgroup && ",
       {}},
      {"both", "mount -t tmpfs tmpfs /sys/fs/cgroup && ", {"unshare", "--cgroup", "--"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LimitedGroup group(600 * kMiB);
    if (!group.Ok()) GTEST_SKIP() << group.Why();
    const auto kills_before = group.OomKills();
    if (!kills_before) GTEST_SKIP() << "the kernel does not count OOM kills in memory.oom_control";
    ASSERT_TRUE(group.Hold(350)) << "the holder could not take its 350 MiB";

    OrvaneApp app;
    // A mount namespace of its own, so that what is laid over /sys/fs/cgroup is the program's alone.
    std::vector<std::string> launcher{"unshare", "--mount", "--propagation", "private", "--"};
    const std::vector<std::string> inner = IntoGroup(group, c.then, c.rest);
    launcher.insert(launcher.end(), inner.begin(), inner.end());
    app.SetLauncher(launcher);
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(app.ClickAt(layout::kReleaseButton.CentreX(), layout::kReleaseButton.CentreY()));
    ASSERT_TRUE(app.MoveTo(layout::kBareX, layout::kBareY));
    const auto done = app.WaitForImage(ReleaseOverWithReport, 60s);
    EXPECT_TRUE(app.Running()) << "orvane ended: " << DescribeStatus(app.Process().Status());
    EXPECT_TRUE(done) << "the release did not end with its report";
    EXPECT_TRUE(group.HoldersAlive()) << "the holder was killed";
    EXPECT_EQ(group.OomKills().value_or(-1), *kills_before);
  }
}

TEST(CgroupFaults, ProgramsReleasingTogetherInOneGroupWakeNoOutOfMemoryKiller) {
  LimitedGroup group(600 * kMiB);
  if (!group.Ok()) GTEST_SKIP() << group.Why();
  const auto kills_before = group.OomKills();
  if (!kills_before) GTEST_SKIP() << "the kernel does not count OOM kills in memory.oom_control";
  ASSERT_TRUE(group.Hold(100));
  constexpr int kPrograms = 3;
  std::vector<std::unique_ptr<OrvaneApp>> apps;
  for (int i = 0; i < kPrograms; ++i) {
    apps.push_back(std::make_unique<OrvaneApp>());
    apps.back()->SetLauncher(IntoGroup(group, "", {}));
    ASSERT_TRUE(apps.back()->Start());
    // Side by side on the 1024 x 768 screen, so that each can be clicked.
    ASSERT_TRUE(apps.back()
                    ->X()
                    .Run({"xdotool", "windowmove", "--sync", std::to_string(apps.back()->Window()),
                          std::to_string(i % 2 * (layout::kWidth + 4)),
                          std::to_string(i / 2 * (layout::kHeight + 4))})
                    .Ok());
  }
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    for (auto& app : apps) {
      ASSERT_TRUE(app->ClickAt(layout::kReleaseButton.CentreX(), layout::kReleaseButton.CentreY()))
          << (app->Running() ? "running" : DescribeStatus(app->Process().Status())) << " oom kills "
          << group.OomKills().value_or(-1) - *kills_before;
    }
    for (auto& app : apps) {
      ASSERT_TRUE(app->MoveTo(layout::kBareX, layout::kBareY));
      EXPECT_TRUE(app->WaitForImage(ReleaseOverWithReport, 60s)) << "a release did not end with its report";
      EXPECT_TRUE(app->Running()) << "orvane ended: " << DescribeStatus(app->Process().Status());
    }
  }
  EXPECT_TRUE(group.HoldersAlive()) << "the holder was killed";
  EXPECT_EQ(group.OomKills().value_or(-1), *kills_before);
}

// Every opener still running once held a descriptor of the program's: under a small
// descriptor limit, link clicks filled the table, the group's files could no longer be
// opened, the release took the unreadable limit for none and the kernel killed the program.
TEST(CgroupFaults, ARunningOpenerPerLinkClickLeavesTheReleaseItsLimit) {
  constexpr long kLimit = 600 * kMiB;
  LimitedGroup group(kLimit);
  if (!group.Ok()) GTEST_SKIP() << group.Why();
  const auto kills_before = group.OomKills();
  if (!kills_before) GTEST_SKIP() << "the kernel does not count OOM kills in memory.oom_control";
  // An opener that stays: a mail program left open.
  TempDir bin;
  ASSERT_TRUE(bin.Ok());
  std::ofstream(bin.Path() / "xdg-open") << "#!/bin/sh\nexec sleep 120\n";
  fs::permissions(bin.Path() / "xdg-open", fs::perms::owner_all);

  OrvaneApp app;
  app.SetLauncher(IntoGroup(group, "ulimit -n 64 && ", {}));
  ASSERT_TRUE(app.Start({.display = {}, .path_prefix = bin.Path().string()}));
  // The openers are the program's to end; ended before it is, so that it collects them.
  struct EndOpeners {
    OrvaneApp& app;
    ~EndOpeners() {
      for (const ChildInfo& child : ChildrenOf(app.Pid())) ::kill(child.pid, SIGKILL);
      PollUntil([&] { return ChildrenOf(app.Pid()).empty(); }, 10s, 50ms);
    }
  } end_openers{app};

  constexpr int kClicks = 80;
  ASSERT_TRUE(app.MoveTo(layout::kMailLink.x + 12, layout::kMailLink.CentreY()));
  ASSERT_TRUE(app.X().Run({"xdotool", "click", "--repeat", std::to_string(kClicks), "--delay", "20", "1"}).Ok());
  const bool opened = PollUntil([&] { return ChildrenOf(app.Pid()).size() >= kClicks; }, 20s, 50ms);
  EXPECT_TRUE(opened) << ChildrenOf(app.Pid()).size() << " openers running of " << kClicks << " clicks";

  const long in_use = MachineInUseBytes();
  ASSERT_TRUE(app.ClickAt(layout::kReleaseButton.CentreX(), layout::kReleaseButton.CentreY()));
  ASSERT_TRUE(app.MoveTo(layout::kBareX, layout::kBareY));
  const auto done = app.WaitForImage(ReleaseOverWithReport, 60s);
  EXPECT_TRUE(app.Running()) << "orvane ended: " << DescribeStatus(app.Process().Status());
  EXPECT_TRUE(done) << "the release did not end with its report";
  EXPECT_EQ(group.OomKills().value_or(-1), *kills_before);
  // The release still saw its limit and committed up to it (it asks for a block per MiB the
  // machine has in use), rather than nothing.
  RecordProperty("peak MiB", std::to_string(group.PeakBytes() / kMiB));
  if (in_use > 2 * kLimit) {
    EXPECT_GT(group.PeakBytes(), kLimit / 2);
  }
}

// The group is removed and made again at the same path with a smaller limit while the program
// is away in another; back in it, the program's kept descriptors of the old group's files fail.
// The next release must still commit up to the new limit, not nothing.
TEST(CgroupFaults, AGroupMadeAgainWhileTheProgramWasAwayKeepsItsLimit) {
  constexpr long kFirst = 1500 * kMiB, kAgain = 700 * kMiB;
  LimitedGroup group(kFirst, "orvane-e2e-a");
  if (!group.Ok()) GTEST_SKIP() << group.Why();
  LimitedGroup away(kFirst, "orvane-e2e-b");
  ASSERT_TRUE(away.Ok()) << away.Why();
  MemoryBallast ballast;
  HoldInUseAtLeast(ballast, 2 * kAgain);
  if (MachineInUseBytes() < 2 * kAgain) GTEST_SKIP() << "too little memory in use for a release to reach the limit";

  OrvaneApp app;
  app.SetLauncher(IntoGroup(group, "", {}));
  ASSERT_TRUE(app.Start());
  // A first release, so that the group's files are open and kept.
  ASSERT_TRUE(app.ClickAt(layout::kReleaseButton.CentreX(), layout::kReleaseButton.CentreY()));
  ASSERT_TRUE(app.MoveTo(layout::kBareX, layout::kBareY));
  ASSERT_TRUE(app.WaitForImage(ReleaseOverWithReport, 60s)) << "the first release did not end with its report";

  ASSERT_TRUE(away.Take(app.Pid()));
  ASSERT_TRUE(group.MakeAgain(kAgain)) << "the group could not be made again: " << group.Why();
  const auto kills_before = group.OomKills();
  if (!kills_before) GTEST_SKIP() << "the kernel does not count OOM kills in memory.oom_control";
  ASSERT_TRUE(group.Take(app.Pid()));

  ASSERT_TRUE(app.ClickAt(layout::kReleaseButton.CentreX(), layout::kReleaseButton.CentreY()));
  ASSERT_TRUE(app.MoveTo(layout::kBareX, layout::kBareY));
  EXPECT_TRUE(app.WaitForImage(ReleaseOverWithReport, 60s)) << "the release did not end with its report";
  EXPECT_TRUE(app.Running()) << "orvane ended: " << DescribeStatus(app.Process().Status());
  EXPECT_EQ(group.OomKills().value_or(-1), *kills_before);
  RecordProperty("peak MiB", std::to_string(group.PeakBytes() / kMiB));
  EXPECT_GT(group.PeakBytes(), kAgain / 2) << "the release committed next to nothing";
  EXPECT_LE(group.PeakBytes(), kAgain);
}

// A process holding a mount namespace of its own in which one mount has a line of more than
// 64 KiB in /proc/self/mountinfo: a read-only overlay of 300 lower layers with 200-character
// names, added one by one (fsconfig's "lowerdir+", Linux 6.8 and later). Ends with the object.
class LongMountLine {
 public:
  explicit LongMountLine(const fs::path& dir) {
    std::vector<std::string> layers;
    for (int i = 0; i < 300; ++i) {
      layers.push_back((dir / (std::to_string(1000 + i) + std::string(196, 'l'))).string());
      fs::create_directory(layers.back());
    }
    const std::string target = (dir / "merged").string();
    fs::create_directory(target);
    int ready[2];
    if (::pipe(ready) != 0) return;
    holder_ = ::fork();
    if (holder_ == 0) {
      ::close(ready[0]);
      char answer = '0';
      if (::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) {
        const int fs_fd = ::fsopen("overlay", FSOPEN_CLOEXEC);
        bool ok = fs_fd >= 0;
        for (const std::string& layer : layers) {
          ok = ok && ::fsconfig(fs_fd, FSCONFIG_SET_STRING, "lowerdir+", layer.c_str(), 0) == 0;
        }
        ok = ok && ::fsconfig(fs_fd, FSCONFIG_CMD_CREATE, nullptr, nullptr, 0) == 0;
        const int mount_fd = ok ? ::fsmount(fs_fd, FSMOUNT_CLOEXEC, MOUNT_ATTR_RDONLY) : -1;
        if (mount_fd >= 0 && ::move_mount(mount_fd, "", AT_FDCWD, target.c_str(), MOVE_MOUNT_F_EMPTY_PATH) == 0) {
          answer = '1';
        }
      }
      if (::write(ready[1], &answer, 1) != 1 || answer != '1') ::_exit(1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char answer = '0';
    made_ = holder_ > 0 && ::read(ready[0], &answer, 1) == 1 && answer == '1';
    ::close(ready[0]);
  }
  ~LongMountLine() {
    if (holder_ <= 0) return;
    ::kill(holder_, SIGKILL);
    ::waitpid(holder_, nullptr, 0);
  }
  LongMountLine(const LongMountLine&) = delete;
  LongMountLine& operator=(const LongMountLine&) = delete;

  bool Made() const { return made_; }
  // The longest line of the namespace's mount table.
  std::size_t LongestLine() const {
    std::ifstream in("/proc/" + std::to_string(holder_) + "/mountinfo");
    std::size_t longest = 0;
    for (std::string line; std::getline(in, line);) longest = std::max(longest, line.size());
    return longest;
  }
  // A command that runs the rest in that namespace.
  std::vector<std::string> Enter() const {
    return {"nsenter", "--mount=/proc/" + std::to_string(holder_) + "/ns/mnt", "--"};
  }

 private:
  pid_t holder_ = -1;
  bool made_ = false;
};

// One long line in the mount table (an overlay of many layers, as container runtimes make) must
// not hide the group's limit: the release commits up to it.
TEST(CgroupFaults, AMountLineLongerThanAnyCgroupMountsLeavesTheReleaseItsLimit) {
  constexpr long kLimit = 600 * kMiB;
  LimitedGroup group(kLimit);
  if (!group.Ok()) GTEST_SKIP() << group.Why();
  const auto kills_before = group.OomKills();
  if (!kills_before) GTEST_SKIP() << "the kernel does not count OOM kills in memory.oom_control";
  MemoryBallast ballast;
  HoldInUseAtLeast(ballast, 2 * kLimit);
  if (MachineInUseBytes() < 2 * kLimit) GTEST_SKIP() << "too little memory in use for a release to reach the limit";
  TempDir dir;
  ASSERT_TRUE(dir.Ok());
  LongMountLine mount(dir.Path());
  if (!mount.Made()) GTEST_SKIP() << "cannot make an overlay of 300 layers one by one (Linux 6.8 and root needed)";
  ASSERT_GT(mount.LongestLine(), std::size_t{64} << 10);

  OrvaneApp app;
  std::vector<std::string> launcher = mount.Enter();
  const std::vector<std::string> inner = IntoGroup(group, "", {});
  launcher.insert(launcher.end(), inner.begin(), inner.end());
  app.SetLauncher(launcher);
  ASSERT_TRUE(app.Start());
  ASSERT_TRUE(app.ClickAt(layout::kReleaseButton.CentreX(), layout::kReleaseButton.CentreY()));
  ASSERT_TRUE(app.MoveTo(layout::kBareX, layout::kBareY));
  EXPECT_TRUE(app.WaitForImage(ReleaseOverWithReport, 60s)) << "the release did not end with its report";
  EXPECT_TRUE(app.Running()) << "orvane ended: " << DescribeStatus(app.Process().Status());
  EXPECT_EQ(group.OomKills().value_or(-1), *kills_before);
  RecordProperty("peak MiB", std::to_string(group.PeakBytes() / kMiB));
  EXPECT_GT(group.PeakBytes(), kLimit / 2) << "the release committed next to nothing";
}

}  // namespace
}  // namespace e2e
