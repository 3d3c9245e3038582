#include "platform/linux/working_set_trim.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/linux/proc_text.h"

namespace platform::procfs {
namespace {

std::int64_t MonotonicNs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// When the program started (its static initialisation), and how long its start-up may take.
const std::int64_t g_started_ns = MonotonicNs();
constexpr std::int64_t kStartUpNs = 5'000'000'000;

// /proc/self/pagemap: one 64-bit entry a page (Documentation/admin-guide/mm/pagemap.rst).
constexpr std::uint64_t kPresent = std::uint64_t{1} << 63;
constexpr std::uint64_t kFilePage = std::uint64_t{1} << 61;  // file page or shared anonymous

struct Mapping {
  std::uintptr_t start = 0, end = 0;
  bool droppable = false;  // private, not writable, backed by a file
};

// One line of /proc/self/maps: "start-end perms offset dev inode   path".
Mapping ParseMapsLine(std::string_view line) {
  Mapping m;
  const auto word = [&line] {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    const std::size_t end = line.find(' ');
    const std::string_view w = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return w;
  };
  const std::string_view range = word(), perms = word();
  word();  // offset
  word();  // device
  const std::string_view inode = word();
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  const std::size_t dash = range.find('-');
  if (dash == std::string_view::npos || perms.size() < 4) return m;
  const auto hex = [](std::string_view digits, std::uintptr_t& out) {
    if (digits.empty()) return false;
    out = 0;
    for (const char c : digits) {
      const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (v < 0) return false;
      out = out * 16 + std::uintptr_t(v);
    }
    return true;
  };
  if (!hex(range.substr(0, dash), m.start) || !hex(range.substr(dash + 1), m.end) || m.end <= m.start) return m;
  m.droppable = perms[0] == 'r' && perms[1] == '-' && perms[3] == 'p' && inode != "0" && line.starts_with("/");
  return m;
}

// Drops the present file pages of [start, end), one madvise per run of them.
std::size_t DropRange(int pagemap, std::uintptr_t start, std::uintptr_t end, std::uintptr_t page) {
  std::size_t dropped = 0;
  std::uint64_t entries[512];
  std::uintptr_t run = 0;  // start of the current run of droppable pages, 0 for none
  const auto close_run = [&](std::uintptr_t at) {
    if (run != 0 && ::madvise(reinterpret_cast<void*>(run), at - run, MADV_DONTNEED) == 0) dropped += at - run;
    run = 0;
  };
  std::uintptr_t at = start;
  while (at < end) {
    const std::size_t want = std::min<std::size_t>(512, (end - at) / page);
    if (want == 0) break;
    const off_t offset = static_cast<off_t>(at / page * sizeof(std::uint64_t));
    const ssize_t got = ::pread(pagemap, entries, want * sizeof(std::uint64_t), offset);
    if (got <= 0) break;
    const std::size_t n = std::size_t(got) / sizeof(std::uint64_t);
    for (std::size_t i = 0; i < n; ++i, at += page) {
      const bool file_page = (entries[i] & (kPresent | kFilePage)) == (kPresent | kFilePage);
      if (file_page && run == 0) run = at;
      if (!file_page) close_run(at);
    }
  }
  close_run(at);
  return dropped;
}

}  // namespace

std::size_t DropCleanFilePages() {
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (page_size <= 0) return 0;
  const auto maps = ReadTextFile("/proc/self/maps");
  if (!maps) return 0;
  const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (pagemap < 0) return 0;
  std::size_t dropped = 0;
  std::string_view rest = *maps;
  while (!rest.empty()) {
    const std::size_t newline = rest.find('\n');
    if (newline == std::string_view::npos) break;  // a line cut short names no whole mapping
    const Mapping m = ParseMapsLine(rest.substr(0, newline));
    rest.remove_prefix(newline + 1);
    if (m.droppable) dropped += DropRange(pagemap, m.start, m.end, std::uintptr_t(page_size));
  }
  ::close(pagemap);
  return dropped;
}

void TrimWorkingSet() {
  ::malloc_trim(0);
  // Once start-up is over: a trim while the window is still being built (the first resize)
  // would drop the pages its first paints are about to touch.
  static bool dropped_once = false;
  if (!dropped_once && MonotonicNs() - g_started_ns >= kStartUpNs) {
    dropped_once = true;
    DropCleanFilePages();
  }
}

}  // namespace platform::procfs
