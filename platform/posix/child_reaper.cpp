// One thread waits for any child of this process to end (waitid with WNOWAIT, which leaves the
// child to be collected) and collects it when it is one of ours. So it holds no descriptor per
// child, however many run, and sleeps in the kernel until one ends. A child that another part
// of the process started is left for its owner; until the owner has collected it, waiting for
// any child would find it again at once, so meanwhile ours are collected by a sweep with
// waitpid(WNOHANG) twice a second. With no child at all, the thread sleeps on a pipe that
// announces new ones (a pipe, not Linux's eventfd: this folder holds what POSIX gives alike).
#include "platform/posix/child_reaper.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <mutex>
#include <vector>

namespace platform::posix {
namespace {

constexpr int kSweepMs = 500;
// The thread only waits; a small stack keeps its address space small too.
constexpr std::size_t kStackBytes = 256 * 1024;

class Reaper {
 public:
  // Null when no pipe or thread can be had.
  static Reaper* Get() {
    static Reaper* const instance = Start();  // lives as long as the process
    return instance;
  }

  void Add(pid_t pid) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.push_back(pid);
    }
    // A full pipe already holds a wake-up: nothing is lost when this one does not fit.
    const char one = 1;
    while (::write(wake_[1], &one, 1) < 0 && errno == EINTR) {
    }
  }

 private:
  explicit Reaper(const int (&wake)[2]) : wake_{wake[0], wake[1]} {}

  static Reaper* Start() {
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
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
    ::close(reaper->wake_[0]);
    ::close(reaper->wake_[1]);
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
        Sleep(errno == ECHILD ? -1 : kSweepMs);
        continue;
      }
      if (ended.si_pid <= 0 || CollectIfOurs(ended.si_pid)) continue;
      // Not ours (or not known as ours yet): sweep until its owner has collected it.
      do {
        Sleep(kSweepMs);
        Sweep();
      } while (Unreaped(ended.si_pid));
    }
  }

  // Sleeps until a new child is announced or `timeout_ms` have passed (-1: no limit).
  void Sleep(int timeout_ms) {
    pollfd wake{wake_[0], POLLIN, 0};
    if (::poll(&wake, 1, timeout_ms) < 0 && errno != EINTR) ::usleep(kSweepMs * 1000);
    char drained[64];
    for (;;) {
      const ssize_t got = ::read(wake_[0], drained, sizeof drained);
      if (got < 0 && errno == EINTR) continue;
      if (got < ssize_t(sizeof drained)) break;
    }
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

  const int wake_[2];  // read end, write end
  std::mutex mutex_;
  std::vector<pid_t> pending_;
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
