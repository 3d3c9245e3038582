#pragma once
// A machine under load: one process per processor this test may run on, each spinning on
// the processor, until the owner ends them (by their process ids). The window manager, the
// X server and the program then get their turns late, as on a machine busy with builds.
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace e2e {

class CpuLoad {
 public:
  CpuLoad() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int processors = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
    for (int i = 0; i < processors; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        volatile unsigned long n = 0;
        for (;;) {
          n = n + 1;
        }
      }
      if (pid > 0) spinners_.push_back(pid);
    }
  }
  ~CpuLoad() {
    for (const pid_t pid : spinners_) ::kill(pid, SIGKILL);
    for (const pid_t pid : spinners_) ::waitpid(pid, nullptr, 0);
  }
  CpuLoad(const CpuLoad&) = delete;
  CpuLoad& operator=(const CpuLoad&) = delete;

  int Processes() const { return int(spinners_.size()); }

 private:
  std::vector<pid_t> spinners_;
};

}  // namespace e2e
