// The working-set trim on a machine with swap: the real main window with the real Linux
// services must not have pushed out what its next ticks touch, or each tick after a trim would
// wait for the disk. Needs swap; where there is none, the test adds a swap file of its own for
// its run when the machine lets it, and skips (saying why) when it does not.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/swap.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/frm_main.h"
#include "platform/linux/linux_services.h"
#include "platform/linux/working_set_trim.h"
#include "support/headless_app.h"

namespace {

bool SwapActive() {
  std::ifstream swaps("/proc/swaps");
  std::string line;
  int lines = 0;
  while (std::getline(swaps, line)) ++lines;
  return lines > 1;  // the first line is the column heading
}

// A swap file for the length of the test: the area's header written by hand (what mkswap
// writes: version 1, the last page, no bad pages, the signature at the end of the first page).
class TemporarySwap {
 public:
  TemporarySwap() {
    const long page = ::sysconf(_SC_PAGESIZE);
    constexpr long kPages = 16384;  // 64 MiB of 4 KiB pages
    path_ = (std::filesystem::temp_directory_path() / ("orvane-swap-" + std::to_string(::getpid()))).string();
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      why_ = "cannot create " + path_ + ": " + std::strerror(errno);
      return;
    }
    std::vector<char> block(std::size_t(page), 0);
    bool written = true;
    for (long i = 0; i < kPages && written; ++i) {
      if (i == 0) {
        const std::uint32_t header[3] = {1, std::uint32_t(kPages - 1), 0};
        std::memcpy(block.data() + 1024, header, sizeof header);
        std::memcpy(block.data() + page - 10, "SWAPSPACE2", 10);
      }
      written = ::write(fd, block.data(), block.size()) == ssize_t(block.size());
      if (i == 0) std::fill(block.begin(), block.end(), 0);
    }
    written = ::fsync(fd) == 0 && written;
    ::close(fd);
    if (!written) {
      why_ = "cannot write " + path_;
      return;
    }
    if (::swapon(path_.c_str(), 0) != 0) {
      why_ = std::string("swapon refused (") + std::strerror(errno) + "): no swap to test with";
      return;
    }
    on_ = true;
  }
  ~TemporarySwap() {
    if (on_) ::swapoff(path_.c_str());
    if (!path_.empty()) std::filesystem::remove(path_);
  }
  bool On() const { return on_; }
  const std::string& Why() const { return why_; }

 private:
  std::string path_, why_;
  bool on_ = false;
};

long MajorFaults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_majflt;
}

// The page map's entry for the page at `address`: present, and a file page rather than memory
// of our own.
struct PageKind {
  bool present = false, file = false;
};
PageKind KindOf(const void* address) {
  const int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  std::uint64_t entry = 0;
  const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
  const bool read = fd >= 0 && ::pread(fd, &entry, sizeof entry,
                                       off_t(reinterpret_cast<std::uintptr_t>(address) / page * sizeof entry)) ==
                                   ssize_t(sizeof entry);
  if (fd >= 0) ::close(fd);
  if (!read) return {};
  return {(entry >> 63 & 1) != 0, (entry >> 61 & 1) != 0};
}

// The pages of a read-only file mapping leave the resident set and read the same afterwards;
// a page the process changed in a private mapping (as the loader does to relocated tables
// before making them read-only) is its own memory, not the file's, and must keep what was
// written into it: dropping it would hand back the file's unrelocated bytes.
TEST(DropCleanFilePages, TakesOutFilePagesAndKeepsWhatTheProcessWrote) {
  const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
  const std::string path = ::testing::TempDir() + "drop_clean_pages";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const char c : {'a', 'b', 'c'}) out << std::string(page, c);
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  auto* shared_view = static_cast<volatile char*>(::mmap(nullptr, 3 * page, PROT_READ, MAP_PRIVATE, fd, 0));
  auto* changed = static_cast<char*>(::mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0));
  auto* writable = static_cast<char*>(::mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0));
  ::close(fd);
  ASSERT_NE(static_cast<void*>(const_cast<char*>(shared_view)), MAP_FAILED);
  ASSERT_NE(static_cast<void*>(changed), MAP_FAILED);
  ASSERT_NE(static_cast<void*>(writable), MAP_FAILED);
  for (std::size_t i = 0; i < 3; ++i) (void)shared_view[i * page];
  (void)changed[0];
  changed[page] = 'X';  // a copy of its own
  (void)changed[2 * page];
  ASSERT_EQ(::mprotect(changed, 3 * page, PROT_READ), 0);
  writable[0] = 'W';
  ASSERT_TRUE(KindOf(const_cast<char*>(shared_view)).present);
  ASSERT_FALSE(KindOf(changed + page).file);

  EXPECT_GE(platform::procfs::DropCleanFilePages(), 3 * page);

  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(KindOf(const_cast<char*>(shared_view) + i * page).present) << "a clean file page stayed resident";
  }
  EXPECT_TRUE(KindOf(changed + page).present);
  EXPECT_EQ(changed[page], 'X') << "a page the process wrote went back to the file's bytes";
  EXPECT_EQ(changed[page + 1], 'b');
  EXPECT_EQ(writable[0], 'W');
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(shared_view[i * page], "abc"[i]);
  EXPECT_EQ(changed[0], 'a');
  EXPECT_EQ(changed[2 * page], 'c');
  ::munmap(const_cast<char*>(shared_view), 3 * page);
  ::munmap(changed, 3 * page);
  ::munmap(writable, page);
  std::filesystem::remove(path);
}

TEST(TrimWithSwap, TheTenTicksAfterATrimTakeNoMajorFault) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's shadow memory makes every fault count differ";
#endif
  std::optional<TemporarySwap> swap;
  if (!SwapActive()) {
    swap.emplace();
    if (!swap->On()) GTEST_SKIP() << swap->Why();
  }
  testing_support::HeadlessApp h;
  platform::LinuxServices services;
  frmMain form(services);
  form.Show();
  h.app.DoEvents();
  // One second of real time a tick, the program's pace, so that whatever the trim sends to the
  // swap device has time to leave memory.
  const auto tick = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    h.display.AdvanceTime(1000);
    h.app.DoEvents();
  };
  for (int i = 0; i < 10; ++i) tick();  // the tenth second trims
  const long before = MajorFaults();
  for (int i = 0; i < 10; ++i) tick();
  EXPECT_EQ(MajorFaults() - before, 0);
}

}  // namespace
