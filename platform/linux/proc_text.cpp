#include "platform/linux/proc_text.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <map>
#include <mutex>

namespace platform::procfs {
namespace {

// From linux/magic.h; the C library's headers do not all carry it.
constexpr long kProcSuperMagic = 0x9fa0;

// Files of procfs stay open once read: every read at offset 0 is a fresh rendering by the
// kernel, and the status tick reads the same three files every second, so this saves the open
// and the close (the kernel's set-up of each file) each time. The path must still name the
// file we hold. It stops doing so only when the mount table changes (a /proc mounted over, a
// file laid over another) or in a forked child, where "/proc/self/..." names another process.
// Both are watched without walking the paths again: the mount table through a descriptor of
// /proc/self/mounts, which poll marks with POLLPRI after any mount or unmount (one poll before
// each read, far cheaper than the lookup of a /proc path), a fork through an atfork handler.
// Where the mount table cannot be watched, a stat of the path before each read tells instead.
// Ordinary files are opened each time. The descriptors are close-on-exec, so a spawned opener
// does not inherit them.
class OpenProcFiles {
 public:
  OpenProcFiles() {
    ::pthread_atfork(nullptr, nullptr, [] { forked_.store(true, std::memory_order_relaxed); });
  }

  // A descriptor for `path`, kept open when it is on procfs; `kept` says which. -1 on failure.
  int Open(const std::string& path, bool* kept) {
    std::lock_guard lock(mutex_);
    *kept = false;
    if (!HeldFilesStillNamed()) ForgetAll();
    const auto it = fds_.find(path);
    if (it != fds_.end()) {
      if (mounts_fd_ >= 0) {
        *kept = true;
        return it->second.fd;
      }
      struct stat now {};
      if (::stat(path.c_str(), &now) == 0 && it->second.dev == now.st_dev && it->second.ino == now.st_ino) {
        *kept = true;
        return it->second.fd;
      }
      ::close(it->second.fd);
      fds_.erase(it);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fd;
    struct statfs fs {};
    struct stat held {};
    if (::fstatfs(fd, &fs) == 0 && fs.f_type == kProcSuperMagic && ::fstat(fd, &held) == 0 &&
        fds_.size() < kMaxKept) {
      fds_.emplace(path, Kept{fd, held.st_dev, held.st_ino});
      *kept = true;
    }
    return fd;
  }
  // A kept descriptor that failed is dropped, so the next read opens the file afresh.
  void Forget(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (const auto it = fds_.find(path); it != fds_.end()) {
      ::close(it->second.fd);
      fds_.erase(it);
    }
  }

 private:
  struct Kept {
    int fd;
    dev_t dev;
    ino_t ino;
  };
  // A handful of files are read over and over; anything beyond that is opened each time.
  static constexpr std::size_t kMaxKept = 16;

  // False when the kept descriptors may no longer be the files their paths name.
  bool HeldFilesStillNamed() {
    if (forked_.exchange(false, std::memory_order_relaxed) || !watching_) return false;
    if (mounts_fd_ < 0) return true;  // a stat before each read tells
    pollfd mounts{mounts_fd_, POLLPRI, 0};
    return ::poll(&mounts, 1, 0) == 0;  // an error is taken as a change: open everything afresh
  }

  // Closes every kept descriptor and watches the mount table afresh (a child's own, or after
  // a change, from now on).
  void ForgetAll() {
    for (const auto& [path, kept] : fds_) ::close(kept.fd);
    fds_.clear();
    if (mounts_fd_ >= 0) ::close(mounts_fd_);
    mounts_fd_ = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    watching_ = true;
  }

  static inline std::atomic<bool> forked_{false};
  std::mutex mutex_;
  std::map<std::string, Kept> fds_;
  int mounts_fd_ = -1;
  bool watching_ = false;  // false until the first Open sets up the watch
};

OpenProcFiles& KeptFiles() {
  static auto* files = new OpenProcFiles;  // never destroyed: readers may run during exit
  return *files;
}

}  // namespace

std::string JoinPath(std::string_view root, std::string_view relative) {
  std::string path(root);
  if (path.empty() || path.back() != '/') path.push_back('/');
  while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
  path.append(relative);
  return path;
}

ProcResult<std::string> ReadTextFile(const std::string& path,
                                     const std::function<bool(std::string_view)>& enough,
                                     std::size_t limit) {
  bool kept = false;
  const int fd = KeptFiles().Open(path, &kept);
  if (fd < 0) return ProcError::kMissingFile;
  std::string text;
  char chunk[4096];
  bool failed = false;
  while (text.size() < limit) {
    // Positioned reads from 0: a kept descriptor's file offset never matters.
    const ssize_t got = ::pread(fd, chunk, sizeof chunk, static_cast<off_t>(text.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      failed = true;
      break;
    }
    if (got == 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
    if (enough && enough(text)) break;
  }
  if (!kept) {
    ::close(fd);
  } else if (failed) {
    KeptFiles().Forget(path);
  }
  if (failed) return ProcError::kMissingFile;
  return text;
}

ProcResult<std::uint64_t> ParseDecimal(std::string_view digits) {
  if (digits.empty()) return ProcError::kNotANumber;
  for (const char c : digits) {
    if (c < '0' || c > '9') return ProcError::kNotANumber;
  }
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec == std::errc::result_out_of_range) return ProcError::kOverflow;
  if (ec != std::errc() || end != digits.data() + digits.size()) return ProcError::kNotANumber;
  return value;
}

ProcResult<std::uint64_t> CheckedMultiply(std::uint64_t value, std::uint64_t factor) {
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(value, factor, &product)) return ProcError::kOverflow;
  return product;
}

ProcResult<std::string_view> FindKeyedLine(std::string_view text, std::string_view key) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t newline = text.find('\n', start);
    const bool complete = newline != std::string_view::npos;
    const std::string_view line =
        text.substr(start, complete ? newline - start : std::string_view::npos);
    if (line.substr(0, key.size()) == key) {
      if (!complete) return ProcError::kTruncated;
      return line.substr(key.size());
    }
    if (!complete) break;
    start = newline + 1;
  }
  return ProcError::kAbsentField;
}

ProcResult<std::uint64_t> ParseKilobyteValue(std::string_view value) {
  const auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!value.empty() && is_blank(value.front())) value.remove_prefix(1);
  while (!value.empty() && is_blank(value.back())) value.remove_suffix(1);
  if (value.empty()) return ProcError::kTruncated;

  std::size_t digits_end = 0;
  while (digits_end < value.size() && !is_blank(value[digits_end])) ++digits_end;
  const auto number = ParseDecimal(value.substr(0, digits_end));
  if (!number) return number;

  std::string_view unit = value.substr(digits_end);
  while (!unit.empty() && is_blank(unit.front())) unit.remove_prefix(1);
  if (unit.empty()) return number;
  if (unit == "kB") return CheckedMultiply(*number, 1024);
  return ProcError::kNotANumber;
}

}  // namespace platform::procfs
