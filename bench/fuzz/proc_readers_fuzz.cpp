// The /proc readers on arbitrary file contents. The readers take a proc root, so each input
// becomes meminfo, stat, self/status and self/cgroup of a private root (in memory-backed
// /dev/shm when there is one, for speed) and every reader reads it; the text helpers they
// are built on also get the input directly. A reader may return any error but must not
// crash, read out of bounds or overflow.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/linux/cgroup_memory.h"
#include "platform/linux/meminfo.h"
#include "platform/linux/proc_self_status.h"
#include "platform/linux/proc_stat.h"
#include "platform/linux/proc_text.h"

namespace {

std::string root;

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += std::size_t(n);
  }
  ::close(fd);
}

void WriteText(const std::string& path, std::string_view text) {
  WriteFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void RemoveRoot() {
  for (const char* f : {"meminfo", "stat", "self/status", "self/cgroup", "cg/memory.max", "cg/memory.current",
                        "cg/memory/memory.limit_in_bytes", "cg/memory/memory.usage_in_bytes"}) {
    ::unlink((root + "/" + f).c_str());
  }
  for (const char* d : {"self", "cg/memory", "cg", ""}) ::rmdir((root + "/" + d).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  std::string pattern = base + "/proc-fuzz-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  root = pattern;
  ::mkdir((root + "/self").c_str(), 0700);
  // A cgroup tree with limits at its top, so that a group path the input names is walked
  // and read up to there in both layouts.
  ::mkdir((root + "/cg").c_str(), 0700);
  ::mkdir((root + "/cg/memory").c_str(), 0700);
  WriteText(root + "/cg/memory.max", "1073741824\n");
  WriteText(root + "/cg/memory.current", "4096\n");
  WriteText(root + "/cg/memory/memory.limit_in_bytes", "1073741824\n");
  WriteText(root + "/cg/memory/memory.usage_in_bytes", "4096\n");
  std::atexit(RemoveRoot);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::procfs;
  for (const char* f : {"meminfo", "stat", "self/status", "self/cgroup"}) WriteFile(root + "/" + f, data, size);

  std::uint64_t sink = 0;
  if (const auto m = ReadMeminfo(root)) {
    sink += m->mem_total.value_or(0) + m->mem_available.value_or(0) + m->swap_total.value_or(0) +
            m->swap_free.value_or(0);
  }
  if (const auto c = ReadCpuTimes(root)) sink += c->idle_ticks + c->iowait_ticks;
  sink += ReadProcessorCount(root).value_or(0);
  // The virtual figure from statm, and from status where statm is missing: both parsers.
  WriteFile(root + "/self/statm", data, size);
  sink += ReadVmSize(root).value_or(0);
  ::unlink((root + "/self/statm").c_str());
  sink += ReadVmSize(root).value_or(0);
  for (const CgroupLimit& l : ReadCgroupLimits(root, root + "/cg")) sink += l.limit + l.usage;

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  sink += ParseDecimal(text).value_or(0);
  sink += ParseKilobyteValue(text).value_or(0);
  if (const auto line = FindKeyedLine(text, "MemTotal:")) sink += line->size();
  return sink == 1 ? 0 : 0;  // `sink` keeps the calls from being optimised away
}
