#include "platform/linux/working_set_trim.h"

#include <malloc.h>
#include <sys/mman.h>

#include <charconv>
#include <cstdint>
#include <string_view>

#include "platform/linux/proc_text.h"

// Older C library headers lack it; the kernel's number is fixed (uapi/asm-generic/mman-common.h).
#ifndef MADV_PAGEOUT
#define MADV_PAGEOUT 21
#endif

namespace platform::procfs {
namespace {

struct Mapping {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
};

// The maps line has no path (fields: range, perms, offset, dev, inode), or a bracketed one
// like [heap] or [stack].
bool IsAnonymous(std::string_view line) {
  int fields = 0;
  std::size_t i = 0;
  while (i < line.size() && fields < 5) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i == line.size()) break;
    ++fields;
    while (i < line.size() && line[i] != ' ') ++i;
  }
  while (i < line.size() && line[i] == ' ') ++i;
  return i == line.size() || line[i] == '[';
}

// One line of /proc/self/maps: "start-end perms offset dev inode [path]"
// (Documentation/filesystems/proc.rst, "The /proc/PID/maps file"). True for a private
// mapping with readable or writable pages, the ones that can hold pages of our own.
bool ParsePrivateMapping(std::string_view line, Mapping* mapping) {
  const std::size_t dash = line.find('-');
  const std::size_t space = line.find(' ');
  if (dash == std::string_view::npos || space == std::string_view::npos || dash > space) {
    return false;
  }
  const std::string_view perms = line.substr(space + 1, 4);
  if (perms.size() != 4 || perms[3] != 'p' || (perms[0] != 'r' && perms[1] != 'w')) return false;
  // Unwritable file mappings (our code, read-only data) hold only clean pages that would be
  // read back from disk at the next tick: paging them out costs more than it gives.
  if (perms[1] != 'w' && !IsAnonymous(line)) return false;
  // The kernel's own special mappings hold no pages we could give back.
  if (line.find("[vsyscall]") != std::string_view::npos ||
      line.find("[vvar") != std::string_view::npos ||
      line.find("[vdso]") != std::string_view::npos) {
    return false;
  }
  const char* text = line.data();
  const auto first = std::from_chars(text, text + dash, mapping->start, 16);
  const auto second = std::from_chars(text + dash + 1, text + space, mapping->end, 16);
  return first.ec == std::errc() && first.ptr == text + dash && second.ec == std::errc() &&
         second.ptr == text + space && mapping->start < mapping->end;
}

}  // namespace

bool TrimWorkingSet(const std::string& proc_root) {
  ::malloc_trim(0);

  // Read the whole list before advising: paging out changes no mapping, but reading the
  // file while we work on it would be reading a moving target.
  const auto maps = ReadTextFile(JoinPath(proc_root, "self/maps"), nullptr, 64u << 20);
  if (!maps) return false;
  std::string_view rest = *maps;
  while (!rest.empty()) {
    const std::size_t newline = rest.find('\n');
    const std::string_view line = rest.substr(0, newline);
    rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
    Mapping mapping;
    if (!ParsePrivateMapping(line, &mapping)) continue;
    // Errors (EINVAL for locked or special mappings, ENOMEM for a mapping that went away)
    // only mean that this mapping stays as it is.
    ::madvise(reinterpret_cast<void*>(mapping.start), mapping.end - mapping.start, MADV_PAGEOUT);
  }
  return true;
}

}  // namespace platform::procfs
