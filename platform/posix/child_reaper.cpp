// One thread sleeps in poll() on a pidfd per child (readable once the child has ended) and an
// eventfd that announces new children. Kernels without pidfds (before 5.3) get a sweep with
// waitpid(WNOHANG) twice a second instead, as long as such a child is pending.
#include "platform/posix/child_reaper.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform::posix {
namespace {

constexpr int kSweepMs = 500;
// The thread only polls and waits; a small stack keeps its address space small too.
constexpr std::size_t kStackBytes = 256 * 1024;

struct Pending {
  pid_t pid;
  int pidfd;  // -1 where the kernel has none
};

class Reaper {
 public:
  // Null when no eventfd or thread can be had.
  static Reaper* Get() {
    static Reaper* const instance = Start();  // lives as long as the process
    return instance;
  }

  void Add(pid_t pid) {
    const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.push_back({pid, pidfd});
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
    std::vector<pollfd> fds;
    for (;;) {
      bool sweep = false;
      fds.assign(1, pollfd{wake_, POLLIN, 0});
      {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Pending& p : pending_) {
          if (p.pidfd >= 0) {
            fds.push_back({p.pidfd, POLLIN, 0});
          } else {
            sweep = true;
          }
        }
      }
      if (::poll(fds.data(), fds.size(), sweep ? kSweepMs : -1) < 0 && errno != EINTR) {
        // Cannot wait (out of memory for the poll set): try again a moment later.
        ::usleep(kSweepMs * 1000);
      }
      std::uint64_t count = 0;
      while (::read(wake_, &count, sizeof count) < 0 && errno == EINTR) {
      }
      Collect();
    }
  }

  // Takes every pending child that has ended off the list.
  void Collect() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < pending_.size();) {
      int status = 0;
      pid_t got = ::waitpid(pending_[i].pid, &status, WNOHANG);
      while (got < 0 && errno == EINTR) got = ::waitpid(pending_[i].pid, &status, WNOHANG);
      // ECHILD: someone else collected it (a process-wide SIGCHLD ignore, say).
      if (got == pending_[i].pid || (got < 0 && errno == ECHILD)) {
        if (pending_[i].pidfd >= 0) ::close(pending_[i].pidfd);
        pending_[i] = pending_.back();
        pending_.pop_back();
      } else {
        ++i;
      }
    }
  }

  const int wake_;
  std::mutex mutex_;
  std::vector<Pending> pending_;
};

}  // namespace

void ReapWhenDone(pid_t child) {
  if (Reaper* reaper = Reaper::Get()) {
    reaper->Add(child);
    return;
  }
  // No thread to be had: the child still runs, and init collects it once we have exited.
}

}  // namespace platform::posix
