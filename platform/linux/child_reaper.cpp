// One thread waits for any child of this process to end (waitid with WNOWAIT, which leaves the
// child to be collected) and collects it when it is one of ours. So it holds no descriptor per
// child, however many run, and sleeps in the kernel until one ends. A child that another part
// of the process started is left for its owner; until the owner has collected it, waiting for
// any child would find it again at once, so meanwhile ours are waited for one by one, through a
// descriptor each (pidfd), and the thread still sleeps until one of them ends or a new one is
// announced: it never wakes on a clock for a child it does not own. With no child at all, the
// thread sleeps on an eventfd that announces new ones.
#include "platform/linux/child_reaper.h"

#include <dirent.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform::spawn {
namespace {

// How long to sleep when the kernel refuses a wait (ENOMEM, say), or when a descriptor to
// wait for one of ours by cannot be had while another's child waits for its owner.
constexpr int kRetryMs = 500;
// The thread only waits; a small stack keeps its address space small too.
constexpr std::size_t kStackBytes = 256 * 1024;

class Reaper {
 public:
  // Null when no eventfd or thread can be had.
  static Reaper* Get() {
    static Reaper* const instance = Start();  // lives as long as the process
    return instance;
  }

  void Add(pid_t pid) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.push_back(pid);
    }
    const std::uint64_t one = 1;
    while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
    }
  }

 private:
  explicit Reaper(int wake) : wake_(wake) {}

  static Reaper* Start() {
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) return nullptr;
    auto* reaper = new Reaper(wake);
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) return Abandon(reaper);
    ::pthread_attr_setstacksize(&attributes, kStackBytes);
    ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // The thread takes no signal: a termination request must reach the main thread, whose
    // wait for the display it interrupts.
    sigset_t all, old;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    pthread_t thread;
    const int error = ::pthread_create(&thread, &attributes, &Reaper::Main, reaper);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (error == 0) ::pthread_setname_np(thread, "orvane-reaper");
    ::pthread_attr_destroy(&attributes);
    return error == 0 ? reaper : Abandon(reaper);
  }

  static Reaper* Abandon(Reaper* reaper) {
    ::close(reaper->wake_);
    delete reaper;
    return nullptr;
  }

  static void* Main(void* self) {
    static_cast<Reaper*>(self)->Run();
    return nullptr;
  }

  void Run() {
    for (;;) {
      siginfo_t ended{};
      if (::waitid(P_ALL, 0, &ended, WEXITED | WNOWAIT) < 0) {
        if (errno == EINTR) continue;
        // ECHILD: no child at all (what was pending was collected elsewhere, a process-wide
        // SIGCHLD ignore, say); wait for the next one. Anything else: try again later.
        Sweep();
        Sleep(errno == ECHILD ? -1 : kRetryMs);
        continue;
      }
      if (ended.si_pid <= 0 || CollectIfOurs(ended.si_pid)) continue;
      WaitBeside(ended.si_pid);
    }
  }

  // Sleeps until a new child is announced or `timeout_ms` have passed (-1: no limit).
  void Sleep(int timeout_ms) {
    pollfd wake{wake_, POLLIN, 0};
    if (::poll(&wake, 1, timeout_ms) < 0 && errno != EINTR) ::usleep(kRetryMs * 1000);
    Drain();
  }

  void Drain() {
    std::uint64_t count = 0;
    while (::read(wake_, &count, sizeof count) < 0 && errno == EINTR) {
    }
  }

  // While `other`, a child that is not ours, has ended and waits for its owner: collects ours
  // as they end, each watched through a pidfd, sleeping until one ends or a new one comes.
  // Whether the owner has collected `other` is looked at on each wake; once it has, waiting
  // for any child works again and the descriptors are closed.
  void WaitBeside(pid_t other) {
    std::map<pid_t, int> watched;
    for (;;) {
      Sweep();
      if (!Unreaped(other)) break;
      std::vector<pid_t> ours;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ours = pending_;
      }
      for (auto it = watched.begin(); it != watched.end();) {
        if (std::find(ours.begin(), ours.end(), it->first) == ours.end()) {
          ::close(it->second);
          it = watched.erase(it);
        } else {
          ++it;
        }
      }
      bool all_watched = true;
      std::vector<pollfd> fds{{wake_, POLLIN, 0}};
      for (const pid_t pid : ours) {
        auto it = watched.find(pid);
        if (it == watched.end()) {
          // By its number: the C library's declaration came late, and lacks C linkage in some
          // releases.
          const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
          if (fd < 0) {
            all_watched = false;
            continue;
          }
          it = watched.emplace(pid, fd).first;
        }
        fds.push_back({it->second, POLLIN, 0});
      }
      // Without a descriptor for each of ours (none left, or a kernel without pidfds), they
      // are looked for now and then instead.
      if (::poll(fds.data(), nfds_t(fds.size()), all_watched ? -1 : kRetryMs) < 0 && errno != EINTR) {
        ::usleep(kRetryMs * 1000);
      }
      if (fds.front().revents != 0) Drain();
    }
    for (const auto& [pid, fd] : watched) ::close(fd);
  }

  bool CollectIfOurs(pid_t pid) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = std::find(pending_.begin(), pending_.end(), pid);
    if (it == pending_.end()) return false;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) < 0 && errno == EINTR) {
    }
    pending_.erase(it);
    return true;
  }

  // Collects every pending child that has ended, and forgets those no longer there.
  void Sweep() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < pending_.size();) {
      int status = 0;
      pid_t got = ::waitpid(pending_[i], &status, WNOHANG);
      while (got < 0 && errno == EINTR) got = ::waitpid(pending_[i], &status, WNOHANG);
      if (got == pending_[i] || (got < 0 && errno == ECHILD)) {
        pending_[i] = pending_.back();
        pending_.pop_back();
      } else {
        ++i;
      }
    }
  }

  // Whether `pid` is still a child of ours that has ended and waits to be collected.
  static bool Unreaped(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
  }

  const int wake_;
  std::mutex mutex_;
  std::vector<pid_t> pending_;
};

// The children of this process's threads, from /proc/self/task/*/children; false where the
// kernel does not list them.
bool ListedChildren(std::vector<pid_t>& children) {
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return false;
  bool listed = false;
  while (const dirent* task = ::readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    const std::string path = std::string("/proc/self/task/") + task->d_name + "/children";
    FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr) continue;
    listed = true;
    for (long pid; std::fscanf(file, "%ld", &pid) == 1;) children.push_back(pid_t(pid));
    std::fclose(file);
  }
  ::closedir(tasks);
  return listed;
}

// The same from every process's stat line: its parent is the fourth field.
void ChildrenByParent(std::vector<pid_t>& children) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return;
  const pid_t self = ::getpid();
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    FILE* file = std::fopen((std::string("/proc/") + entry->d_name + "/stat").c_str(), "re");
    if (file == nullptr) continue;
    char line[512] = {};
    const bool got = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    // "pid (comm) state ppid ...": comm may hold anything, so read from its last ')'.
    const char* close = got ? std::strrchr(line, ')') : nullptr;
    char state = 0;
    long parent = 0;
    if (close != nullptr && std::sscanf(close + 1, " %c %ld", &state, &parent) == 2 && parent == self) {
      children.push_back(pid_t(pid));
    }
  }
  ::closedir(proc);
}

}  // namespace

void ReapWhenDone(pid_t child) {
  if (Reaper* reaper = Reaper::Get()) {
    reaper->Add(child);
    return;
  }
  // No thread to be had: the child still runs, and init collects it once we have exited.
}

void AdoptInheritedChildren() {
  std::vector<pid_t> children;
  if (!ListedChildren(children)) ChildrenByParent(children);
  for (const pid_t child : children) ReapWhenDone(child);
}

}  // namespace platform::spawn
