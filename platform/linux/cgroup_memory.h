#pragma once
// The memory limits of the control groups this process belongs to.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::procfs {

struct CgroupLimit {
  std::uint64_t limit = 0;  // bytes the group may hold
  std::uint64_t usage = 0;  // bytes it holds now
};

struct CgroupMemory {
  // This process's memory cgroup and every group above it that has a limit (a parent's
  // limit binds its children too), from the process's own group up.
  std::vector<CgroupLimit> limits;
  // The process is evidently in a group of its own (not the hierarchy's root, or a cgroup
  // namespace of its own) whose memory files cannot be found or read, say because the
  // hierarchy is not mounted where the process can see it; or a file that says where the
  // process belongs, or a limit, is there but cannot be read (no descriptor left, say). Its
  // limit is unknown, and so is how much more may be committed without an out-of-memory
  // kill; `limits` is then empty.
  bool unseen = false;
};

// Reads the memory limits as the kernel exposes them (Documentation/admin-guide/
// cgroup-v2.rst "Memory Interface Files"; cgroup-v1/memory.rst):
//   cgroup v2 ("0::<path>" in /proc/self/cgroup):        memory.max, memory.current
//   cgroup v1 ("N:...memory...:<path>"):                  memory.limit_in_bytes,
//                                                         memory.usage_in_bytes
// The v1 controller wins when both are listed, as a hybrid system binds memory to v1.
// The hierarchy is found where it is mounted (`<proc_root>/self/mountinfo`: a "cgroup" mount
// with the "memory" option, or a "cgroup2" mount), not where it usually is, and the group is
// placed through the mount's root: inside a cgroup namespace the group paths are relative to
// the namespace's root, which a mount made outside it shows as "/.." (one level above), so
// the group is then found by the process id in the cgroup.procs of the directories at that
// depth (cgroup_namespaces(7)). The mount table is read whole, however long, one line at a
// time: a line too long to be a cgroup mount is skipped, so the reading holds a bounded amount
// of memory whatever the table holds. Without a mountinfo file, the hierarchy is taken to be
// `cgroup_root` (+ "/memory" for v1); one that is there but cannot be read leaves the group
// unseen.
// Levels without a limit ("max", or no file) are left out. A level whose usage cannot be
// read reports itself full, so that a commit is refused rather than risked. The files are
// kept open once read (ReadTextFile), so that a full descriptor table later does not hide
// them; read once early, before anything can fill it. A kept file that fails (its group was
// removed and made again) is opened afresh within the same reading, and a process found to
// have moved to another group while it was read is read again where it is now: only a file
// that truly cannot be read leaves the group unseen.
class CgroupMemoryReader {
 public:
  CgroupMemoryReader(std::string proc_root, std::string cgroup_root);
  CgroupMemory Read();

 private:
  struct Place {
    std::string directory;  // the process's group on disk
    std::string top;        // the highest directory of the hierarchy that can be seen
    bool v1 = false;
  };
  std::optional<Place> Locate(const std::string& cgroup_text);
  // One reading; `moved` when the process was found to have moved to another group during
  // it, which then says nothing.
  CgroupMemory ReadOnce(bool& moved);

  std::string proc_root_;
  std::string cgroup_root_;
  // Where the group was found, for the /proc/self/cgroup text it was found from: finding it
  // can mean reading a directory tree, and the group of a process rarely changes.
  std::string located_for_;
  std::optional<Place> place_;
};

// One reading with a reader of its own.
std::vector<CgroupLimit> ReadCgroupLimits(const std::string& proc_root,
                                          const std::string& cgroup_root);

}  // namespace platform::procfs
