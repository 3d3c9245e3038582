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
#include <optional>

namespace platform::procfs {
namespace {

// From linux/magic.h; the C library's headers do not all carry them.
constexpr long kProcSuperMagic = 0x9fa0;
constexpr long kCgroupSuperMagic = 0x27e0eb;
constexpr long kCgroup2SuperMagic = 0x63677270;

bool IsKernelTextFileSystem(long type) {
  return type == kProcSuperMagic || type == kCgroupSuperMagic || type == kCgroup2SuperMagic;
}

// No such file, or a file that is there but cannot be had (no descriptor left, no access).
ProcError OpenError(int error) {
  return error == ENOENT || error == ENOTDIR ? ProcError::kMissingFile : ProcError::kUnreadable;
}

// Files of procfs and of the cgroup hierarchies stay open once read: every read at offset 0
// is a fresh rendering by the kernel, and the status tick reads the same three files every
// second, so this saves the open and the close (the kernel's set-up of each file) each time;
// and a file held open can still be read once the descriptor table is full, which matters
// most for the memory limits the release must respect. The path must still name the file we
// hold. It stops doing so only when the mount table changes (a /proc mounted over, a file laid
// over another) or in a forked child, where "/proc/self/..." names another process. Both are
// watched without walking the paths on every read: the mount table through a descriptor of
// /proc/self/mounts, which poll marks with POLLPRI after any mount or unmount (one poll before
// each read, far cheaper than the lookup of a /proc path), a fork through an atfork handler.
// After a mount change each kept path is looked up once (a stat, which needs no descriptor)
// and only the files it no longer names are dropped; the poll itself re-arms the watch. Where
// the mount table cannot be watched, a stat of the path before each read tells instead.
// Ordinary files are opened each time. The descriptors are close-on-exec, so a spawned opener
// does not inherit them.
class OpenProcFiles {
 public:
  OpenProcFiles() {
    ::pthread_atfork(nullptr, nullptr, [] { forked_.store(true, std::memory_order_relaxed); });
  }

  // A descriptor for `path`, kept open when it is a kernel text file and `may_keep`; `kept`
  // says which. -errno on failure.
  int Open(const std::string& path, bool may_keep, bool* kept) {
    std::lock_guard lock(mutex_);
    *kept = false;
    CheckHeldFiles();
    const auto it = fds_.find(path);
    if (it != fds_.end()) {
      if (mounts_fd_ >= 0 || StillNamed(path, it->second)) {
        *kept = true;
        return it->second.fd;
      }
      ::close(it->second.fd);
      fds_.erase(it);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -errno;
    struct statfs fs {};
    struct stat held {};
    if (may_keep && ::fstatfs(fd, &fs) == 0 && IsKernelTextFileSystem(long(fs.f_type)) &&
        ::fstat(fd, &held) == 0 && fds_.size() < kMaxKept) {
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
  // A handful of files are read over and over (the tick's, and two per level of the memory
  // cgroup hierarchy); anything beyond that is opened each time.
  static constexpr std::size_t kMaxKept = 32;

  static bool StillNamed(const std::string& path, const Kept& kept) {
    struct stat now {};
    return ::stat(path.c_str(), &now) == 0 && kept.dev == now.st_dev && kept.ino == now.st_ino;
  }

  // Drops the kept descriptors that may no longer be the files their paths name.
  void CheckHeldFiles() {
    if (forked_.exchange(false, std::memory_order_relaxed) || !watching_) {
      ForgetAll();
      return;
    }
    if (mounts_fd_ < 0) return;  // a stat before each read tells
    pollfd mounts{mounts_fd_, POLLPRI, 0};
    const int changed = ::poll(&mounts, 1, 0);
    if (changed == 0) return;
    if (changed < 0) {  // cannot tell: open everything afresh
      ForgetAll();
      return;
    }
    for (auto it = fds_.begin(); it != fds_.end();) {
      if (StillNamed(it->first, it->second)) {
        ++it;
      } else {
        ::close(it->second.fd);
        it = fds_.erase(it);
      }
    }
  }

  // Closes every kept descriptor and watches the mount table afresh (a child's own, or from
  // now on).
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

// How a reading of a descriptor went.
enum class ChunkRead {
  kDone,           // to the end, or as far as the reader wanted
  kFailedAtStart,  // the first read failed: nothing was handed on
  kFailed,         // a later read failed
};

// Reads `fd` from offset 0 on, handing each chunk read to `take`, until the end of the file
// or until `take` returns false.
template <typename Take>
ChunkRead ReadChunks(int fd, Take take) {
  char chunk[16384];
  off_t offset = 0;
  for (;;) {
    // Positioned reads: a kept descriptor's file offset never matters.
    const ssize_t got = ::pread(fd, chunk, sizeof chunk, offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      return offset == 0 ? ChunkRead::kFailedAtStart : ChunkRead::kFailed;
    }
    if (got == 0) return ChunkRead::kDone;
    offset += got;
    if (!take(std::string_view(chunk, std::size_t(got)))) return ChunkRead::kDone;
  }
}

// `read` on a descriptor of `path` (kept when it may be), closed or forgotten as it should be;
// why not, when it could not be opened or `read` failed. A kept descriptor whose first read
// fails is dropped and the file opened and read afresh at once: a cgroup file whose group was
// removed and made again at the same path fails with ENODEV on the descriptor of the old one,
// while its path names a new file that reads well, and no mount changed to tell us.
template <typename Read>
std::optional<ProcError> ReadFile(const std::string& path, bool may_keep, Read read) {
  for (int attempt = 0;; ++attempt) {
    bool kept = false;
    const int fd = KeptFiles().Open(path, may_keep, &kept);
    if (fd < 0) return OpenError(-fd);
    const ChunkRead how = read(fd);
    if (!kept) {
      ::close(fd);
    } else if (how != ChunkRead::kDone) {
      KeptFiles().Forget(path);
      if (how == ChunkRead::kFailedAtStart && attempt == 0) continue;
    }
    if (how != ChunkRead::kDone) return ProcError::kUnreadable;
    return std::nullopt;
  }
}

ProcResult<std::string> ReadWhole(const std::string& path, bool may_keep,
                                  const std::function<bool(std::string_view)>& enough, std::size_t limit) {
  std::string text;
  const auto error = ReadFile(path, may_keep, [&](int fd) {
    text.clear();
    return ReadChunks(fd, [&](std::string_view chunk) {
      text.append(chunk.substr(0, limit - text.size()));
      return text.size() < limit && !(enough && enough(text));
    });
  });
  if (error) return *error;
  return text;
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
  return ReadWhole(path, true, enough, limit);
}

ProcResult<std::string> ReadTextFileOnce(const std::string& path) { return ReadWhole(path, false, nullptr, 1 << 20); }

ProcResult<std::size_t> ReadTextLines(const std::string& path, const std::function<void(std::string_view)>& line,
                                      std::size_t max_line) {
  std::string pending;  // the start of a line whose end has not been read yet
  bool skipping = false;  // within a line longer than `max_line`, which is not held
  std::size_t skipped = 0;
  const auto error = ReadFile(path, true, [&](int fd) {
    pending.clear();
    skipping = false;
    skipped = 0;
    return ReadChunks(fd, [&](std::string_view chunk) {
      for (std::size_t newline; (newline = chunk.find('\n')) != std::string_view::npos;) {
        if (skipping || pending.size() + newline > max_line) {
          ++skipped;
        } else if (pending.empty()) {
          line(chunk.substr(0, newline));
        } else {
          pending.append(chunk.substr(0, newline));
          line(pending);
        }
        pending.clear();
        skipping = false;
        chunk.remove_prefix(newline + 1);
      }
      if (!skipping && pending.size() + chunk.size() > max_line) {
        skipping = true;
        pending.clear();
      }
      if (!skipping) pending.append(chunk);
      return true;
    });
  });
  if (error) return *error;
  return skipped;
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
