// The memory limits when something stands in the way of reading them: a mount table of any
// length, files that are there but cannot be read, a full descriptor table. A limit that
// cannot be read must leave the group unseen (no room), never pass for no limit.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/linux/cgroup_memory.h"
#include "platform/linux/space_block.h"
#include "support/linux_fixtures.h"

namespace platform::procfs {
namespace {

namespace fs = std::filesystem;

// Every descriptor below a low soft limit taken, for as long as it lives: opening anything
// fails with EMFILE.
class FullDescriptorTable {
 public:
  FullDescriptorTable() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit low = saved_;
    low.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 128);
    ::setrlimit(RLIMIT_NOFILE, &low);
    for (int fd; (fd = ::dup(0)) >= 0;) taken_.push_back(fd);
  }
  ~FullDescriptorTable() {
    for (int fd : taken_) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved_);
  }
  FullDescriptorTable(const FullDescriptorTable&) = delete;
  FullDescriptorTable& operator=(const FullDescriptorTable&) = delete;
  bool Full() const { return !taken_.empty() && ::dup(0) < 0 && errno == EMFILE; }

 private:
  rlimit saved_{};
  std::vector<int> taken_;
};

std::string Describe(const CgroupMemory& memory) {
  std::string text = memory.unseen ? "unseen" : "";
  for (const CgroupLimit& limit : memory.limits) {
    text += "[" + std::to_string(limit.limit) + " " + std::to_string(limit.usage) + "]";
  }
  return text;
}

// A /proc and a v1 memory hierarchy of the test's own: the process in /box, whose limit is
// 600 MiB; the hierarchy's root has v1's "no limit" number.
class CgroupFixture {
 public:
  explicit CgroupFixture(const std::string& name) : base_(fs::path(::testing::TempDir()) / name) {
    fs::remove_all(base_);
    fs::create_directories(base_ / "proc/self");
    Write("proc/self/cgroup", "4:memory:/box\n1:cpu:/\n");
    Write("memory/box/memory.limit_in_bytes", "629145600\n");
    Write("memory/box/memory.usage_in_bytes", "367001600\n");
    Write("memory/memory.limit_in_bytes", "9223372036854771712\n");
    Write("memory/memory.usage_in_bytes", "1000\n");
  }
  ~CgroupFixture() { fs::remove_all(base_); }
  CgroupFixture(const CgroupFixture&) = delete;
  CgroupFixture& operator=(const CgroupFixture&) = delete;

  // The mount line of the hierarchy, as mountinfo lists it.
  std::string MemoryMount() const {
    return "36 32 0:33 / " + (base_ / "memory").string() + " rw,relatime - cgroup cgroup rw,memory\n";
  }
  void Write(const std::string& relative, const std::string& text) const {
    fs::create_directories((base_ / relative).parent_path());
    std::ofstream(base_ / relative) << text;
  }
  // A directory where a file should be: there, but read() fails on it.
  void Unreadable(const std::string& relative) const {
    fs::remove(base_ / relative);
    fs::create_directories(base_ / relative);
  }
  std::string Proc() const { return (base_ / "proc").string(); }

 private:
  fs::path base_;
};

constexpr const char* kFound = "[629145600 367001600][9223372036854771712 1000]";

// Mount lines of other file systems, as many as a machine with thousands of containers has.
std::string OtherMounts(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(100 + i);
    lines += n + " 32 0:" + n + " / /run/containers/storage/overlay-" + n +
             "/merged rw,nosuid,nodev,relatime shared:" + n + " - tmpfs tmpfs rw,size=1024k\n";
  }
  return lines;
}

// The line of a read-only overlay of `layers` lower directories with 200-character names, as
// a container runtime's can be: longer than any cgroup mount's line.
std::string OverlayMount(int layers) {
  std::string lower;
  for (int i = 0; i < layers; ++i) {
    if (i > 0) lower += ':';
    lower += "/var/lib/containers/storage/overlay/" + std::to_string(1000 + i) + std::string(196, 'l');
  }
  return "900 32 0:900 / /srv/merged ro,relatime shared:900 - overlay overlay ro,lowerdir=" + lower + "\n";
}

TEST(CgroupLimitFaults, TheLimitIsReadOrTheGroupIsUnseen) {
  ASSERT_GT(OverlayMount(300).size(), std::size_t{64} << 10);
  const std::string many = OtherMounts(15'000);
  ASSERT_GT(many.size(), std::size_t{1} << 20);
  const struct {
    const char* name;
    std::function<void(const CgroupFixture&)> set_up;
    const char* expected;
  } cases[] = {
      {"a mount table over 1 MiB, the hierarchy's line last",
       [&](const CgroupFixture& f) { f.Write("proc/self/mountinfo", many + f.MemoryMount()); }, kFound},
      {"a mount table over 1 MiB, the hierarchy's line first",
       [&](const CgroupFixture& f) { f.Write("proc/self/mountinfo", f.MemoryMount() + many); }, kFound},
      {"no limit at the group's level", [](const CgroupFixture& f) {
         f.Write("proc/self/mountinfo", f.MemoryMount());
         f.Write("memory/box/memory.limit_in_bytes", "max\n");
       },
       "[9223372036854771712 1000]"},
      {"a mount table that is there but cannot be read",
       [](const CgroupFixture& f) { f.Unreadable("proc/self/mountinfo"); }, "unseen"},
      {"a 70 KB line of an overlay of many layers, before the hierarchy's",
       [](const CgroupFixture& f) { f.Write("proc/self/mountinfo", OverlayMount(300) + f.MemoryMount()); },
       kFound},
      {"lines of 2 MiB and 70 KB around the hierarchy's, the last one cut short",
       [](const CgroupFixture& f) {
         f.Write("proc/self/mountinfo", std::string(2 << 20, 'x') + "\n" + f.MemoryMount() + OverlayMount(300) +
                                            OverlayMount(300).substr(0, 40'000));
       },
       kFound},
      {"fs.mount-max below the number of lines", [](const CgroupFixture& f) {
         f.Write("proc/sys/fs/mount-max", "10\n");
         f.Write("proc/self/mountinfo", OtherMounts(22) + f.MemoryMount());
       },
       kFound},
      {"a group list that is there but cannot be read", [](const CgroupFixture& f) {
         f.Write("proc/self/mountinfo", f.MemoryMount());
         f.Unreadable("proc/self/cgroup");
       },
       "unseen"},
      {"a limit that cannot be read", [](const CgroupFixture& f) {
         f.Write("proc/self/mountinfo", f.MemoryMount());
         f.Unreadable("memory/box/memory.limit_in_bytes");
       },
       "unseen"},
      {"a limit that is no number", [](const CgroupFixture& f) {
         f.Write("proc/self/mountinfo", f.MemoryMount());
         f.Write("memory/memory.limit_in_bytes", "9x\n");
       },
       "unseen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CgroupFixture fixture("cgroup_limit_faults");
    c.set_up(fixture);
    EXPECT_EQ(Describe(CgroupMemoryReader(fixture.Proc(), "/nonexistent").Read()), c.expected);
  }
}

TEST(CgroupLimitFaults, AFullDescriptorTableLeavesTheGroupUnseenUnlessItsFilesAreKept) {
  // Files the reader cannot keep open (ordinary ones): unreadable once the table is full.
  {
    CgroupFixture fixture("cgroup_full_table");
    fixture.Write("proc/self/mountinfo", fixture.MemoryMount());
    CgroupMemoryReader reader(fixture.Proc(), "/nonexistent");
    ASSERT_EQ(Describe(reader.Read()), kFound);
    FullDescriptorTable full;
    ASSERT_TRUE(full.Full());
    EXPECT_EQ(Describe(reader.Read()), "unseen");
  }

  // This machine's own groups: their files were opened when the room was first read, and
  // are read again through the descriptors kept since.
  const MemoryRoomSource room = ProcMemoryRoom("/proc", "/sys/fs/cgroup");
  const auto before = room();
  ASSERT_TRUE(before);
  if (before->cgroup_unseen || before->cgroups.empty()) {
    GTEST_SKIP() << "no memory cgroup limit to read on this machine";
  }
  FullDescriptorTable full;
  ASSERT_TRUE(full.Full());
  const auto after = room();
  ASSERT_TRUE(after) << "/proc/meminfo could not be read";
  EXPECT_FALSE(after->cgroup_unseen);
  ASSERT_EQ(after->cgroups.size(), before->cgroups.size());
  for (std::size_t i = 0; i < after->cgroups.size(); ++i) EXPECT_EQ(after->cgroups[i].limit, before->cgroups[i].limit);
}


// This process's group in the machine's v1 memory hierarchy; empty when there is none.
std::string OwnV1MemoryGroup() {
  std::ifstream cgroup("/proc/self/cgroup");
  for (std::string line; std::getline(cgroup, line);) {
    const std::size_t first = line.find(':'), second = line.find(':', first + 1);
    if (second != std::string::npos && line.substr(first + 1, second - first - 1) == "memory") {
      return "/sys/fs/cgroup/memory" + line.substr(second + 1);
    }
  }
  return {};
}

bool WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  out.flush();
  return bool(out);
}

// Groups `a` and `b` under this process's own, removed at the end.
class RealGroups {
 public:
  RealGroups() {
    const std::string own = OwnV1MemoryGroup();
    if (own.empty()) {
      why_ = "no cgroup v1 memory controller for this process";
      return;
    }
    own_ = own;
    base_ = fs::path(own) / ("orvane-unit-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::create_directory(base_, ec);
    if (ec) {
      why_ = "cannot make a memory group under " + own + ": " + ec.message();
      return;
    }
    fs::create_directory(base_ / "a", ec);
    fs::create_directory(base_ / "b", ec);
  }
  ~RealGroups() {
    if (base_.empty()) return;
    for (const char* group : {"a", "b", ""}) ::rmdir((base_ / group).c_str());
  }
  RealGroups(const RealGroups&) = delete;
  RealGroups& operator=(const RealGroups&) = delete;

  const std::string& Why() const { return why_; }
  fs::path Group(const char* name) const { return base_ / name; }
  // Moves this process into `group` (a path), true when it took.
  static bool Enter(const fs::path& group) { return WriteFile(group / "cgroup.procs", std::to_string(::getpid())); }
  bool Leave() const { return Enter(own_); }

 private:
  std::string why_;
  fs::path own_, base_;
};

constexpr std::uint64_t kMiB = 1 << 20;

// A group removed and made again at the same path while the process was away from it: the
// descriptors kept of the old group's files now fail (ENODEV), and the new group's limit must
// be read all the same, not taken for one that cannot be read.
TEST(CgroupLimitFaults, AGroupMadeAgainAtTheSamePathHasItsNewLimitRead) {
  const struct {
    const char* name;
    bool read_while_away;  // a reading while the process is in the other group
  } cases[] = {
      {"moved back before the next reading", false},
      {"read while away, then moved back", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RealGroups groups;
    if (!groups.Why().empty()) GTEST_SKIP() << groups.Why();
    const fs::path a = groups.Group("a"), b = groups.Group("b");
    // In a child, so that the test process stays in its group whatever happens.
    const std::vector<std::uint64_t> seen = linux_test::InChild([&]() -> std::vector<std::uint64_t> {
      std::vector<std::uint64_t> out;
      const auto reading = [&](CgroupMemoryReader& reader) {
        const CgroupMemory memory = reader.Read();
        out.push_back(memory.unseen ? 1 : 0);
        out.push_back(memory.limits.empty() ? 0 : memory.limits.front().limit);
        // Room under it: a usage that cannot be read counts as full.
        out.push_back(!memory.limits.empty() && memory.limits.front().usage < memory.limits.front().limit / 2);
      };
      if (!WriteFile(a / "memory.limit_in_bytes", std::to_string(1500 * kMiB)) ||
          !WriteFile(b / "memory.limit_in_bytes", std::to_string(1000 * kMiB)) || !RealGroups::Enter(a)) {
        return {};
      }
      CgroupMemoryReader reader("/proc", "/sys/fs/cgroup");
      reading(reader);
      if (!RealGroups::Enter(b)) return {};
      if (c.read_while_away) reading(reader);
      if (::rmdir(a.c_str()) != 0 || ::mkdir(a.c_str(), 0755) != 0) return {};
      if (!WriteFile(a / "memory.limit_in_bytes", std::to_string(700 * kMiB)) || !RealGroups::Enter(a)) return {};
      reading(reader);
      reading(reader);
      groups.Leave();
      return out;
    });
    ASSERT_FALSE(seen.empty()) << "the groups could not be set up";
    // Each reading: unseen, the group's own limit, room under it.
    std::vector<std::uint64_t> expected = {0, 1500 * kMiB, 1};
    if (c.read_while_away) expected.insert(expected.end(), {0, 1000 * kMiB, 1});
    expected.insert(expected.end(), {0, 700 * kMiB, 1, 0, 700 * kMiB, 1});
    EXPECT_EQ(seen, expected);
  }
}

}  // namespace
}  // namespace platform::procfs
