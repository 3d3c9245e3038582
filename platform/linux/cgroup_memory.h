#pragma once
// The memory limits of the control groups this process belongs to.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::procfs {

struct CgroupLimit {
  std::uint64_t limit = 0;  // bytes the group may hold
  std::uint64_t usage = 0;  // bytes it holds now
};

// The limits of this process's memory cgroup and of every group above it (a parent's limit
// binds its children too), found through `<proc_root>/self/cgroup` under `cgroup_root`:
//   cgroup v2 ("0::<path>"):            <cgroup_root><path>/memory.max, memory.current
//   cgroup v1 ("N:...memory...:<path>"): <cgroup_root>/memory<path>/memory.limit_in_bytes,
//                                        memory.usage_in_bytes
// (Documentation/admin-guide/cgroup-v2.rst "Memory Interface Files"; cgroup-v1/memory.rst).
// The v1 controller wins when both are listed, as a hybrid system binds memory to v1.
// Levels without a limit ("max", or no file) are left out. A level whose usage cannot be
// read reports itself full, so that a commit is refused rather than risked.
std::vector<CgroupLimit> ReadCgroupLimits(const std::string& proc_root,
                                          const std::string& cgroup_root);

}  // namespace platform::procfs
