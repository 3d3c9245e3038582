// The /proc readers on fixture files: every figure is either right or a clear error, never
// a wrapped or partial number.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/linux/cgroup_memory.h"
#include "platform/linux/meminfo.h"
#include "platform/linux/proc_self_status.h"
#include "platform/linux/proc_stat.h"
#include "platform/linux/proc_text.h"
#include "support/user_emulator.h"

namespace platform::procfs {
namespace {

namespace fs = std::filesystem;

std::string Root(const std::string& name) {
  return std::string(ORVANE_TEST_DATA_DIR) + "/proc/" + name;
}

// "12345" for a value, the error's name otherwise: one string to compare in a table.
template <typename T>
std::string Describe(const ProcResult<T>& result) {
  if (!result) return std::string(ProcErrorName(result.error()));
  return std::to_string(*result);
}

constexpr std::uint64_t kKiB = 1024;

struct MeminfoCase {
  const char* root;
  std::string total, available_line, swap_total, swap_free, available;
};

TEST(Meminfo, ReadsEachFieldOrSaysWhyNot) {
  const MeminfoCase cases[] = {
      {"good", std::to_string(16384000 * kKiB), std::to_string(8192000 * kKiB),
       std::to_string(2097152 * kKiB), std::to_string(1048576 * kKiB),
       std::to_string(8192000 * kKiB)},
      // The file ends in the middle of the MemAvailable line: its digits may be cut off, and
      // nothing is estimated around a line that reads wrong.
      {"truncated", std::to_string(16384000 * kKiB), "truncated line", "absent field",
       "absent field", "truncated line"},
      // No MemAvailable and no file lists (a kernel before 2.6.28): MemFree, as procps has it.
      {"no_available", std::to_string(16384000 * kKiB), "absent field", "absent field",
       "absent field", std::to_string(6144000 * kKiB)},
      // No MemAvailable (before 3.14): MemFree - low + file - min(file/2, low) + SReclaimable
      // - min(SReclaimable/2, low) with low = 16000 * 5/4 = 20000 kB:
      // 1000000 - 20000 + 1000000 - 20000 + 80000 - 20000.
      {"before_memavailable", std::to_string(4096000 * kKiB), "absent field",
       std::to_string(1048576 * kKiB), std::to_string(524288 * kKiB), std::to_string(2020000 * kKiB)},
      // More available than there is: the total.
      {"available_above_total", std::to_string(1024000 * kKiB), std::to_string(99999999 * kKiB), "0",
       "0", std::to_string(1024000 * kKiB)},
      // "16384x00 kB", "-8192000 kB", "2097152 MB", "kB"
      {"not_a_number", "not a number", "not a number", "not a number", "not a number",
       "not a number"},
      // 10^23 kB; 2^54 kB (fits as written, not in bytes); 2^64 - 1 kB; 2^64 bytes
      {"huge", "overflow", "overflow", "overflow", "overflow", "overflow"},
  };
  for (const MeminfoCase& c : cases) {
    SCOPED_TRACE(c.root);
    const auto info = ReadMeminfo(Root(c.root));
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(Describe(info->mem_total), c.total);
    EXPECT_EQ(Describe(info->mem_available), c.available_line);
    EXPECT_EQ(Describe(info->swap_total), c.swap_total);
    EXPECT_EQ(Describe(info->swap_free), c.swap_free);
    EXPECT_EQ(Describe(info->available), c.available);
  }
}

TEST(Meminfo, TheEstimateWithoutMemAvailableNeverGoesBelowZeroOrWraps) {
  const fs::path root = fs::path(::testing::TempDir()) / "meminfo_estimate";
  const struct {
    const char* name;
    std::string meminfo;
    const char* min_free_kbytes;  // null: no such file
    std::string available;
  } cases[] = {
      // The watermark is more than there is to reclaim.
      {"watermark above everything", "MemFree: 1000 kB\nActive(file): 100 kB\nInactive(file): 100 kB\n",
       "65536", "0"},
      {"no min_free_kbytes", "MemFree: 1000 kB\nActive(file): 300 kB\nInactive(file): 100 kB\nSReclaimable: 50 kB\n",
       nullptr, std::to_string(1450 * kKiB)},
      {"a garbled min_free_kbytes counts as none", "MemFree: 1000 kB\nActive(file): 0 kB\nInactive(file): 0 kB\n",
       "lots", std::to_string(1000 * kKiB)},
      {"one file list cut off", "MemFree: 1000 kB\nActive(file): 300 kB\nInactive(file): 1", "16",
       "truncated line"},
      {"file lists beyond 64 bits together",
       "MemFree: 1 kB\nActive(file): 18014398509481983 kB\nInactive(file): 18014398509481983 kB\n", "0",
       "overflow"},
      {"no MemFree either", "Active(file): 300 kB\nInactive(file): 100 kB\n", "16", "absent field"},
      // The lines every tick reads are all in the first chunk read; what the estimate needs
      // besides lies beyond it.
      {"the estimate's lines far down",
       "MemTotal: 4000 kB\nMemFree: 1000 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n" + std::string(9000, ' ') +
           "\nActive(file): 300 kB\nInactive(file): 100 kB\nSReclaimable: 50 kB\n",
       "0", std::to_string(1450 * kKiB)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root);
    fs::create_directories(root / "sys/vm");
    std::ofstream(root / "meminfo") << c.meminfo;
    if (c.min_free_kbytes != nullptr) std::ofstream(root / "sys/vm/min_free_kbytes") << c.min_free_kbytes << "\n";
    const auto info = ReadMeminfo(root.string());
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(Describe(info->available), c.available);
  }
  fs::remove_all(root);
}

TEST(Meminfo, MissingFileIsAnError) {
  const auto info = ReadMeminfo(Root("no_such_root"));
  ASSERT_FALSE(info.ok());
  EXPECT_EQ(info.error(), ProcError::kMissingFile);
}

std::string DescribeCpu(const ProcResult<CpuTimes>& times) {
  if (!times) return std::string(ProcErrorName(times.error()));
  return "idle " + std::to_string(times->idle_ticks) + " iowait " +
         std::to_string(times->iowait_ticks);
}

TEST(ProcStat, ReadsTheTotalLine) {
  const struct {
    const char* root;
    const char* expected;
  } cases[] = {
      {"good", "idle 16250 iowait 520"},
      {"huge_ticks", "idle 92233720368547758 iowait 520"},
      // "cpu  4705 150 1120" has no idle column; the four processor lines add up instead.
      {"truncated", "idle 16250 iowait 520"},
      {"no_total_line", "idle 8100 iowait 250"},   // only "cpu0" and "cpu1" lines
      {"old_kernel", "idle 16250 iowait 0"},       // four columns: no iowait yet
      {"no_available", "absent field"},  // no processor line at all
      {"not_a_number", "not a number"},  // "idle" where the number should be
      {"huge", "overflow"},              // an idle count beyond 64 bits
      {"no_such_root", "missing file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root);
    EXPECT_EQ(DescribeCpu(ReadCpuTimes(Root(c.root))), c.expected);
  }
}

TEST(ProcStat, CountsProcessorLinesWhateverTheTotalLineHolds) {
  const struct {
    const char* root;
    const char* expected;
  } cases[] = {
      {"good", "4"},
      {"huge_ticks", "300"},
      {"truncated", "4"},
      {"not_a_number", "4"},
      {"no_available", "0"},
      {"cut_cpu_line", "1"},  // the file ends inside "cpu1 1 2"
      {"no_total_line", "2"},
      {"no_such_root", "missing file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root);
    EXPECT_EQ(Describe(ReadProcessorCount(Root(c.root))), c.expected);
  }
}

TEST(ProcSelfStatus, ReadsVmSize) {
  const struct {
    const char* root;
    std::string expected;
  } cases[] = {
      {"good", std::to_string(123456 * kKiB)},
      {"truncated", "truncated line"},  // the file ends inside "VmSize:  1234"
      {"no_available", "absent field"},
      {"not_a_number", "not a number"},  // "0x1E240 kB"
      {"huge", "overflow"},              // 2^54 kB
      {"no_such_root", "missing file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root);
    EXPECT_EQ(Describe(ReadVmSize(Root(c.root))), c.expected);
  }
}

// statm is read in preference to status: its first figure, in pages. Each case's root holds
// both files, status with a figure statm does not give, so a wrong choice shows.
TEST(ProcSelfStatus, TakesVmSizeFromStatmFirst) {
  const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const struct {
    const char* name;
    const char* statm;
    std::string expected;
  } cases[] = {
      {"seven figures", "30864 1000 500 10 0 2000 0\n", std::to_string(30864 * page)},
      {"one figure", "7\n", std::to_string(7 * page)},
      {"cut short", "30864 1000", "truncated line"},
      {"empty", "", "truncated line"},
      {"hexadecimal", "0x10 1 2\n", "not a number"},
      {"negative", "-1 2 3\n", "not a number"},
      {"leading blank", " 5 1 2\n", "not a number"},
      {"pages beyond 64 bits of bytes", "9223372036854775807 1 2\n", "overflow"},
  };
  const std::string root = ::testing::TempDir() + "statm_root";
  fs::create_directories(root + "/self");
  std::ofstream(root + "/self/status") << "Name:\tx\nVmSize:\t     999 kB\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(root + "/self/statm", std::ios::trunc) << c.statm;
    EXPECT_EQ(Describe(ReadVmSize(root)), c.expected);
  }
  fs::remove(root + "/self/statm");
  EXPECT_EQ(Describe(ReadVmSize(root)), std::to_string(999 * kKiB)) << "without statm, status's VmSize";
  fs::remove_all(root);
}

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// Kernel files are read again through a descriptor kept open: each read must be the kernel's
// new rendering, never the first one again, and reading must not pile up descriptors.
TEST(ProcText, RereadingAKernelFileSeesItsNewText) {
  SKIP_UNDER_USER_EMULATOR(test_support::kEmulatorMapsAsItTranslates);
  const auto vm_size = [] { return Describe(ReadVmSize("/proc")); };
  const std::string before = vm_size();
  const int fds = OpenDescriptors();
  void* reserved = ::mmap(nullptr, 256u << 20, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(reserved, MAP_FAILED);
  const std::string during = vm_size();
  ::munmap(reserved, 256u << 20);
  for (int i = 0; i < 50; ++i) vm_size();
  EXPECT_NE(during, before);
  EXPECT_EQ(vm_size(), before);
  EXPECT_EQ(OpenDescriptors(), fds);
}

// "/proc/self/..." kept open by a parent names the parent: a forked child must read its own.
TEST(ProcText, AForkedChildReadsItsOwnSelf) {
  const auto own_pid = [] {
    const auto text = ReadTextFile("/proc/self/stat");
    return text ? std::stol(*text) : -1L;
  };
  ASSERT_EQ(own_pid(), long(::getpid()));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(own_pid() == long(::getpid()) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child read its parent's file";
}

// A file laid over a kernel file we hold open (a bind mount, in a mount namespace of the
// test's own) is what the very next reading sees, and so is the kernel's file once it is
// uncovered: nothing of the path is looked up again, the mount table says when to.
TEST(ProcText, AFileLaidOverAKeptKernelFileIsReadAtOnce) {
  const std::string dir = ::testing::TempDir() + "proc_text_laid_over";
  fs::create_directories(dir);
  const std::string cover = dir + "/meminfo";
  const std::string covering_text = "MemTotal:       1 kB\n";
  std::ofstream(cover) << covering_text;
  enum Outcome { kSeen = 0, kNotAllowed = 2, kStaleWhileCovered = 3, kStaleAfterwards = 4, kUnreadable = 5 };
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(kNotAllowed);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(kNotAllowed);
    const auto real = [] {
      const auto text = ReadTextFile("/proc/meminfo");
      return text && text->starts_with("MemTotal:") && text->size() > 200;
    };
    if (!real() || !real()) ::_exit(kUnreadable);  // the second reading is through the kept descriptor
    if (::mount(cover.c_str(), "/proc/meminfo", nullptr, MS_BIND, nullptr) != 0) ::_exit(kNotAllowed);
    const auto covered = ReadTextFile("/proc/meminfo");
    if (!covered || *covered != covering_text) ::_exit(kStaleWhileCovered);
    if (::umount("/proc/meminfo") != 0) ::_exit(kNotAllowed);
    ::_exit(real() ? kSeen : kStaleAfterwards);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  fs::remove_all(dir);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kNotAllowed) GTEST_SKIP() << "mount namespaces with a bind mount are not permitted here";
  EXPECT_NE(WEXITSTATUS(status), kStaleWhileCovered) << "the kept kernel file was read while a file lay over it";
  EXPECT_NE(WEXITSTATUS(status), kStaleAfterwards) << "the uncovered kernel file was not read again";
  EXPECT_EQ(WEXITSTATUS(status), kSeen);
}

// An ordinary file replaced at the same path (a fixture rewritten between readings) is read
// anew: only kernel files are kept open.
TEST(ProcText, AReplacedOrdinaryFileIsReadAnew) {
  const std::string dir = ::testing::TempDir() + "proc_text_replaced";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/status";
  for (const char* text : {"VmSize: 1 kB\n", "VmSize: 2 kB\n"}) {
    const std::string next = path + ".new";
    std::ofstream(next) << text;
    std::filesystem::rename(next, path);
    const auto read = ReadTextFile(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, text);
  }
  std::filesystem::remove_all(dir);
}

TEST(ProcText, ParsesOnlyPlainDecimalsThatFit) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"0", "0"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "overflow"},
      {"000000000000000000000000000042", "42"},
      {"", "not a number"},
      {"+1", "not a number"},
      {"-1", "not a number"},
      {" 1", "not a number"},
      {"1 ", "not a number"},
      {"1e3", "not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Describe(ParseDecimal(c.text)), c.expected);
  }
}

TEST(ProcText, KilobyteValuesBecomeBytesWithoutWrapping) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"   1 kB", "1024"},
      {"\t 7", "7"},                                     // unitless counts stay counts
      {"18014398509481983 kB", "18446744073709550592"},  // (2^54 - 1) KiB just fits
      {"18014398509481984 kB", "overflow"},
      {"5 MB", "not a number"},
      {"   ", "truncated line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Describe(ParseKilobyteValue(c.text)), c.expected);
  }
}

TEST(ProcText, KeyedLineMustBeComplete) {
  EXPECT_EQ(*FindKeyedLine("A: 1\nB: 2\n", "B:"), " 2");
  EXPECT_EQ(FindKeyedLine("A: 1\nB: 2", "B:").error(), ProcError::kTruncated);
  EXPECT_EQ(FindKeyedLine("A: 1\nBB: 2\n", "B:").error(), ProcError::kAbsentField);
  EXPECT_EQ(FindKeyedLine("", "B:").error(), ProcError::kAbsentField);
}

std::string DescribeLimits(const std::vector<CgroupLimit>& limits) {
  std::string text;
  for (const CgroupLimit& limit : limits) {
    text.append("[").append(std::to_string(limit.limit)).append(" ");
    text.append(std::to_string(limit.usage)).append("]");
  }
  return text;
}

TEST(CgroupLimits, OwnGroupAndEveryGroupAbove) {
  const std::string cgroups = std::string(ORVANE_TEST_DATA_DIR) + "/cgroup/";
  const struct {
    const char* proc;
    const char* cgroup_root;
    const char* expected;
  } cases[] = {
      // app.scope says "max"; its parent user.slice holds 768 of its 1024 MiB.
      {"cgroup_v2", "v2", "[1073741824 805306368]"},
      // A limit without a usage to compare with counts as full.
      {"cgroup_v2_no_usage", "v2", "[2147483648 2147483648]"},
      // The v1 memory controller, with v1's "no limit" number, from /box/inner up to the root.
      {"cgroup_v1", "v1",
       "[9223372036854771712 50000000][536870912 268435456][9223372036854771712 4000000000]"},
      // "0::/../v2/user.slice" would name a group outside the hierarchy.
      {"cgroup_escape", "v2", ""},
      {"good", "v2", ""},  // no cgroup file at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proc);
    EXPECT_EQ(DescribeLimits(ReadCgroupLimits(Root(c.proc), cgroups + c.cgroup_root)), c.expected);
  }
}

// A /proc and a mounted memory hierarchy of the test's own: the hierarchy is found through
// mountinfo, wherever it is mounted, and the group through the mount's root.
struct MountedCase {
  const char* name;
  const char* cgroup;      // /proc/self/cgroup
  const char* mountinfo;   // "%M" stands for the hierarchy's mount point
  const char* namespace_;  // what /proc/self/ns/cgroup links to; null: no link
  // Files under the mount point, "path=content"; "%P" in a content is this process's id.
  std::vector<std::string> files;
  const char* expected;
  bool unseen;
};

TEST(CgroupLimits, TheHierarchyIsFoundWhereItIsMountedAndTheGroupThroughTheMountsRoot) {
  constexpr const char* kInitial = "cgroup:[4026531835]";
  constexpr const char* kOwn = "cgroup:[4026532777]";
  const std::string v1_mount = "36 32 0:33 %R %M rw,relatime - cgroup cgroup rw,memory\n";
  const auto v1 = [&](const char* root) {
    std::string line = v1_mount;
    line.replace(line.find("%R"), 2, root);
    return line;
  };
  const std::string other_mounts =
      "33 32 0:30 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
      "42 32 0:39 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
  const std::string v1_root = v1("/"), v1_up = v1("/.."), v1_up2 = v1("/../.."), v1_branch = v1("/docker/abc");
  const std::string v2_up = "50 32 0:40 /.. %M rw - cgroup2 cgroup2 rw,nsdelegate\n";
  const MountedCase cases[] = {
      {"v1 mounted somewhere else", "4:memory:/box\n1:cpu:/\n", v1_root.c_str(), kInitial,
       {"box/memory.limit_in_bytes=629145600", "box/memory.usage_in_bytes=367001600",
        "memory.limit_in_bytes=9223372036854771712", "memory.usage_in_bytes=1000"},
       "[629145600 367001600][9223372036854771712 1000]", false},
      // unshare -C: the group reads as "/", the mount's root as one level above it.
      {"v1 in a cgroup namespace", "4:memory:/\n", v1_up.c_str(), kOwn,
       {"box/memory.limit_in_bytes=629145600", "box/memory.usage_in_bytes=367001600", "box/cgroup.procs=1\n%P\n",
        "other/memory.limit_in_bytes=1048576", "other/memory.usage_in_bytes=0", "other/cgroup.procs=1\n",
        "memory.limit_in_bytes=9223372036854771712", "memory.usage_in_bytes=1000"},
       "[629145600 367001600][9223372036854771712 1000]", false},
      {"v1 in a namespace two levels down, in a group below its root", "4:memory:/job\n", v1_up2.c_str(), kOwn,
       {"a/ns/job/memory.limit_in_bytes=9223372036854771712", "a/ns/job/memory.usage_in_bytes=5",
        "a/ns/job/cgroup.procs=%P\n", "a/ns/memory.limit_in_bytes=104857600", "a/ns/memory.usage_in_bytes=7",
        "a/ns/cgroup.procs=", "b/ns/job/memory.limit_in_bytes=1", "b/ns/job/cgroup.procs=1\n"},
       "[9223372036854771712 5][104857600 7]", false},
      {"v2 in a cgroup namespace", "0::/\n", v2_up.c_str(), kOwn,
       {"ns/memory.max=629145600", "ns/memory.current=1000", "ns/cgroup.procs=%P\n", "decoy/memory.max=1",
        "decoy/cgroup.procs=1\n"},
       "[629145600 1000]", false},
      {"a container's mount of its own branch", "4:memory:/docker/abc\n", v1_branch.c_str(), kInitial,
       {"memory.limit_in_bytes=1073741824", "memory.usage_in_bytes=5"}, "[1073741824 5]", false},
      // Where the hierarchy is mounted there is nothing: /sys/fs/cgroup hidden from us.
      {"hidden, in a group of its own", "4:memory:/box\n", v1_root.c_str(), kInitial, {}, "", true},
      {"hidden, in a cgroup namespace", "4:memory:/\n", v1_up.c_str(), kOwn, {"box/cgroup.procs=1\n"}, "", true},
      {"not mounted at all, in a namespace", "4:memory:/\n", other_mounts.c_str(), kOwn, {}, "", true},
      // The root group has no limit to hide.
      {"not mounted, in the root group", "4:memory:/\n", other_mounts.c_str(), kInitial, {}, "", false},
      {"v2 without the memory controller below the root", "0::/app\n",
       "50 32 0:40 / %M rw - cgroup2 cgroup2 rw\n", nullptr, {"app/cgroup.procs=%P\n"}, "", false},
      {"a mount point with a blank in its name", "4:memory:/box\n", v1_root.c_str(), kInitial,
       {"box/memory.limit_in_bytes=2097152", "box/memory.usage_in_bytes=3"}, "[2097152 3]", false},
  };
  const fs::path base = fs::path(::testing::TempDir()) / "cgroup_mounts";
  for (const MountedCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(base);
    const fs::path proc = base / "proc";
    const bool blank = std::string(c.name).find("blank") != std::string::npos;
    const fs::path mount = base / (blank ? "cgroup fs/memory" : "cgroupfs/memory");
    fs::create_directories(proc / "self/ns");
    fs::create_directories(mount);
    std::string mountinfo = c.mountinfo;
    std::string mount_field = mount.string();
    if (blank) mount_field.replace(mount_field.find(' '), 1, "\\040");
    for (std::size_t at; (at = mountinfo.find("%M")) != std::string::npos;) mountinfo.replace(at, 2, mount_field);
    std::ofstream(proc / "self/cgroup") << c.cgroup;
    std::ofstream(proc / "self/mountinfo") << mountinfo;
    if (c.namespace_ != nullptr) fs::create_symlink(c.namespace_, proc / "self/ns/cgroup");
    for (const std::string& file : c.files) {
      const std::size_t equals = file.find('=');
      std::string content = file.substr(equals + 1);
      for (std::size_t at; (at = content.find("%P")) != std::string::npos;) {
        content.replace(at, 2, std::to_string(::getpid()));
      }
      const fs::path path = mount / file.substr(0, equals);
      fs::create_directories(path.parent_path());
      std::ofstream(path) << content;
    }
    CgroupMemoryReader reader(proc.string(), "/nonexistent");
    const CgroupMemory memory = reader.Read();
    EXPECT_EQ(DescribeLimits(memory.limits), c.expected);
    EXPECT_EQ(memory.unseen, c.unseen);
    // Read again from what the first reading found: the same.
    EXPECT_EQ(DescribeLimits(reader.Read().limits), c.expected);
  }
  fs::remove_all(base);
}

}  // namespace
}  // namespace platform::procfs
