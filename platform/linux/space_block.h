#pragma once
// The memory release's blocks: committed, written in full, and given back at once when freed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/cgroup_memory.h"
#include "platform/services.h"

namespace platform::procfs {

// What must be known before a block is committed.
struct MemoryRoom {
  std::uint64_t total_phys = 0;  // MemTotal
  std::uint64_t available = 0;   // MemAvailable + SwapFree: what can be had without an OOM kill
  std::vector<CgroupLimit> cgroups;
  // This process is in a memory cgroup whose limit cannot be read: nothing can be committed
  // safely (see CgroupMemory::unseen).
  bool cgroup_unseen = false;
};

// Where the room comes from: /proc and the cgroup files in the program, a fake in tests.
// nullopt when it cannot be known, which refuses the block.
using MemoryRoomSource = std::function<std::optional<MemoryRoom>()>;

// The room as /proc/meminfo and this process's cgroups describe it.
MemoryRoomSource ProcMemoryRoom(std::string proc_root, std::string cgroup_root);

// The memory the release must leave to everything else on the machine:
//   max(256 MiB, 10 % of MemTotal).
// MemAvailable is an estimate: it counts page cache and slab the kernel has yet to reclaim,
// and the release takes memory faster than reclaim gives it back. A tenth of memory stays
// clear of that error and of the 10 % of available memory at which user-space
// out-of-memory daemons commonly start killing programs, so the release is never the
// reason one dies. 256 MiB is the floor for small machines: the most the kernel ever sets
// aside for itself (min_free_kbytes is capped at 256 MiB, mm/page_alloc.c), as working
// room for reclaim so that the desktop stays responsive while the release runs.
std::uint64_t SafetyReserve(std::uint64_t total_phys);

// The same margin inside a memory-limited cgroup: 10 % of its limit. The group's usage
// counts its page cache as well, so the margin also absorbs the error of that figure.
std::uint64_t CgroupReserve(std::uint64_t limit);

// How much can still be committed without going below any reserve (0 when none, and 0 in
// a group whose limit is unseen).
std::uint64_t Headroom(const MemoryRoom& room);

// A block of 16-bit space characters in its own anonymous mapping: unmapping it hands its
// pages back to the system immediately, which a heap that keeps freed memory would not.
class SpaceBlock : public Block {
 public:
  // Null when the mapping cannot be had.
  static std::unique_ptr<SpaceBlock> Create(std::size_t chars);
  ~SpaceBlock() override;
  SpaceBlock(const SpaceBlock&) = delete;
  SpaceBlock& operator=(const SpaceBlock&) = delete;

  const char16_t* data() const { return data_; }
  std::size_t chars() const { return chars_; }

 private:
  SpaceBlock(void* mapping, std::size_t mapped_bytes, std::size_t chars);
  void* mapping_;
  std::size_t mapped_bytes_;
  char16_t* data_;
  std::size_t chars_;
};

// Commits blocks while the room allows, reading the room afresh before every block. A
// reading costs a few small file reads, little beside committing and writing a release block
// of 2 MiB; a reading kept for several blocks would count nothing that others (another
// instance of the program releasing at the same moment, say) took since. So N programs
// releasing together overshoot the reserve by at most N blocks, which the reserve absorbs.
class SpaceBlockCommitter {
 public:
  explicit SpaceBlockCommitter(MemoryRoomSource room);
  // Empty when the room cannot be read, when the block would cross a reserve, when its
  // size does not fit the address space, or when the mapping fails.
  std::unique_ptr<Block> Commit(std::size_t chars);

 private:
  bool Admit(std::uint64_t bytes);

  MemoryRoomSource room_;
};

}  // namespace platform::procfs
