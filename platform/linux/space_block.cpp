#include "platform/linux/space_block.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/linux/meminfo.h"

namespace platform::procfs {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// Transparent huge pages are 2 MiB on the machines that have them (x86-64, arm64 with 4 KiB
// pages). A block aligned to them and marked MADV_HUGEPAGE is faulted in 2 MiB at a time
// instead of 4 KiB: committing, writing and freeing release-sized blocks measured 1.5 to 3
// times as fast that way. Where the kernel has no huge pages to give, it falls back to
// small ones by itself.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t PageSize() {
  const long size = ::sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

// An anonymous private mapping of `bytes` (a multiple of the page size) starting on a
// huge-page boundary when it is at least that large; null when it cannot be had.
void* MapBlock(std::size_t bytes) {
  if (bytes < kHugePage) {
    void* mapping =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapping == MAP_FAILED ? nullptr : mapping;
  }
  // Map one huge page more than needed and cut the ends off to the boundary.
  std::size_t span = 0;
  if (__builtin_add_overflow(bytes, kHugePage, &span)) return nullptr;
  void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
  const std::size_t head = aligned - start;
  const std::size_t tail = span - head - bytes;
  if (head > 0) ::munmap(raw, head);
  if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
  void* mapping = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  ::madvise(mapping, bytes, MADV_HUGEPAGE);  // advice only: without it, small pages serve
#endif
  return mapping;
}

}  // namespace

MemoryRoomSource ProcMemoryRoom(std::string proc_root, std::string cgroup_root) {
  auto cgroups = std::make_shared<CgroupMemoryReader>(proc_root, std::move(cgroup_root));
  MemoryRoomSource source = [proc_root = std::move(proc_root), cgroups]() -> std::optional<MemoryRoom> {
    const auto meminfo = ReadMeminfo(proc_root);
    if (!meminfo || !meminfo->mem_total || !meminfo->available) return std::nullopt;
    MemoryRoom room;
    room.total_phys = *meminfo->mem_total;
    // Swap that cannot be read counts as none: the reserve is then kept in memory alone.
    const std::uint64_t swap_free = meminfo->swap_free.value_or(0);
    if (__builtin_add_overflow(*meminfo->available, swap_free, &room.available)) {
      return std::nullopt;
    }
    CgroupMemory memory = cgroups->Read();
    room.cgroups = std::move(memory.limits);
    room.cgroup_unseen = memory.unseen;
    return room;
  };
  // Read once now, so that the files it needs are open and kept before anything (a full
  // descriptor table) could keep the release from reading them.
  source();
  return source;
}

std::uint64_t SafetyReserve(std::uint64_t total_phys) {
  return std::max<std::uint64_t>(256 * kMiB, total_phys / 10);
}

std::uint64_t CgroupReserve(std::uint64_t limit) { return limit / 10; }

std::uint64_t Headroom(const MemoryRoom& room) {
  // Confined to a group whose limit we cannot see: the machine's figures say nothing of how
  // close the group is to it, and a block too many wakes the group's out-of-memory killer.
  if (room.cgroup_unseen) return 0;
  const std::uint64_t reserve = SafetyReserve(room.total_phys);
  std::uint64_t headroom = room.available > reserve ? room.available - reserve : 0;
  for (const CgroupLimit& group : room.cgroups) {
    // A limit the machine cannot reach binds nothing (cgroup v1 writes "no limit" as a
    // number near 2^63); the machine's own reserve covers it.
    if (group.limit >= room.total_phys) continue;
    const std::uint64_t usable = group.limit - CgroupReserve(group.limit);
    headroom = std::min(headroom, usable > group.usage ? usable - group.usage : 0);
  }
  return headroom;
}

std::unique_ptr<SpaceBlock> SpaceBlock::Create(std::size_t chars) {
  if (chars == 0) return std::unique_ptr<SpaceBlock>(new SpaceBlock(nullptr, 0, 0));
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(chars, sizeof(char16_t), &bytes)) return nullptr;
  const std::size_t page = PageSize();
  std::size_t mapped = 0;
  if (__builtin_add_overflow(bytes, page - 1, &mapped)) return nullptr;
  mapped &= ~(page - 1);
  void* mapping = MapBlock(mapped);
  if (mapping == nullptr) return nullptr;
  return std::unique_ptr<SpaceBlock>(new SpaceBlock(mapping, mapped, chars));
}

SpaceBlock::SpaceBlock(void* mapping, std::size_t mapped_bytes, std::size_t chars)
    : mapping_(mapping),
      mapped_bytes_(mapped_bytes),
      data_(static_cast<char16_t*>(mapping)),
      chars_(chars) {
  // Written in full: every page of the block is then really taken from the system.
  std::fill_n(data_, chars_, u' ');
}

SpaceBlock::~SpaceBlock() {
  if (mapping_ != nullptr) ::munmap(mapping_, mapped_bytes_);
}

SpaceBlockCommitter::SpaceBlockCommitter(MemoryRoomSource room) : room_(std::move(room)) {}

bool SpaceBlockCommitter::Admit(std::uint64_t bytes) {
  const std::optional<MemoryRoom> room = room_ ? room_() : std::nullopt;
  return room && bytes <= Headroom(*room);
}

std::unique_ptr<Block> SpaceBlockCommitter::Commit(std::size_t chars) {
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(chars, sizeof(char16_t), &bytes)) return nullptr;
  if (!Admit(bytes)) return nullptr;
  return SpaceBlock::Create(chars);
}

}  // namespace platform::procfs
