#pragma once
// Memory this test process takes and writes, so that the system's available physical memory
// drops by a known amount while it is held: another program's working set, as the monitor
// and the release see it.
#include <sys/mman.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <string>

namespace e2e {

class MemoryBallast {
 public:
  MemoryBallast() = default;
  explicit MemoryBallast(std::size_t megabytes) { Take(megabytes); }
  MemoryBallast(const MemoryBallast&) = delete;
  MemoryBallast& operator=(const MemoryBallast&) = delete;
  ~MemoryBallast() { Release(); }

  void Take(std::size_t megabytes) {
    Release();
    if (megabytes == 0) return;
    bytes_ = megabytes << 20;
    void* p = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    data_ = p;
    std::memset(data_, 0x5a, bytes_);  // touched, so every page is resident
  }
  bool Held() const { return data_ != nullptr; }
  void Release() {
    if (data_ != nullptr) ::munmap(data_, bytes_);
    data_ = nullptr;
  }

 private:
  std::size_t bytes_ = 0;
  void* data_ = nullptr;
};

// MemAvailable of the system, in megabytes; -1 when it cannot be read.
inline long AvailableMegabytes() {
  std::ifstream in("/proc/meminfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("MemAvailable:", 0) == 0) return std::stol(line.substr(13)) / 1024;
  }
  return -1;
}

}  // namespace e2e
