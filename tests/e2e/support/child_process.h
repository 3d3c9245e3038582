#pragma once
// A child process started with posix_spawnp and an argument vector (never a shell), with the
// environment the caller gives it. The owner ends it: the destructor kills whatever is still
// running by its process id and reaps it, so a failing test leaves no child behind.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace e2e {

struct SpawnOptions {
  // "NAME=value" entries; empty means our own environment.
  std::vector<std::string> environment;
  // Standard output and error go to /dev/null (servers and window managers chatter).
  bool quiet = false;
  // A descriptor handed to the child as its descriptor 3 (Xvfb's -displayfd).
  int pass_as_fd3 = -1;
  // Where the child's standard output goes; -1 leaves ours.
  int stdout_fd = -1;
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }
  ChildProcess& operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
      Kill();
      pid_ = std::exchange(other.pid_, -1);
      status_ = std::exchange(other.status_, std::nullopt);
    }
    return *this;
  }
  ~ChildProcess() { Kill(); }

  // Starts argv[0], looked up on the PATH of the given environment (ours when empty). On
  // failure the result has no process and `error` holds the errno value.
  static ChildProcess Spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {},
                            int* error = nullptr) {
    ChildProcess child;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    // The child starts with default signal handling whatever the test runner changed.
    sigset_t none;
    sigset_t all;
    ::sigemptyset(&none);
    ::sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (options.stdout_fd >= 0) ::posix_spawn_file_actions_adddup2(&actions, options.stdout_fd, 1);
    if (options.quiet) {
      if (options.stdout_fd < 0) {
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      }
      ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    // dup2 onto itself would keep the close-on-exec flag, so a descriptor that already is 3
    // travels through a copy.
    int fd3 = options.pass_as_fd3;
    int copy = -1;
    if (fd3 == 3) fd3 = copy = ::fcntl(3, F_DUPFD_CLOEXEC, 10);
    if (fd3 >= 0) ::posix_spawn_file_actions_adddup2(&actions, fd3, 3);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& e : options.environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    char** envp = options.environment.empty() ? environ : env.data();

    // posix_spawnp searches the PATH of the caller, so a PATH given to the child is applied by
    // searching it here.
    std::string program = argv.empty() ? std::string() : argv[0];
    if (!options.environment.empty() && program.find('/') == std::string::npos) {
      program = FindOnPath(program, PathOf(options.environment));
    }
    pid_t pid = -1;
    const int rc = program.empty()
                       ? ENOENT
                       : ::posix_spawnp(&pid, program.c_str(), &actions, &attributes, args.data(), envp);
    if (copy >= 0) ::close(copy);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (error != nullptr) *error = rc;
    if (rc == 0) child.pid_ = pid;
    return child;
  }

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  // True while the process has not ended (a zombie counts as ended: it is reaped here).
  bool Running() {
    if (pid_ <= 0 || status_) return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) status_ = status;
    return r == 0;
  }

  // The wait status once the process has ended, polling up to `timeout`; nothing if it still
  // runs then.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Running()) {
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
  }
  std::optional<int> Status() const { return status_; }

  bool Signal(int signal) const { return pid_ > 0 && !status_ && ::kill(pid_, signal) == 0; }

  // Ends the process by its id if it still runs and reaps it.
  void Kill() {
    if (pid_ <= 0 || status_) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ = status;
  }

  static std::string PathOf(const std::vector<std::string>& environment) {
    for (const std::string& e : environment) {
      if (e.rfind("PATH=", 0) == 0) return e.substr(5);
    }
    return {};
  }

  static std::string FindOnPath(const std::string& program, const std::string& path) {
    std::size_t start = 0;
    while (start <= path.size()) {
      const std::size_t end = std::min(path.find(':', start), path.size());
      const std::string dir = end > start ? path.substr(start, end - start) : ".";
      const std::string candidate = dir + "/" + program;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
    return {};
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// How a wait status reads in a failure message.
inline std::string DescribeStatus(std::optional<int> status) {
  if (!status) return "still running";
  if (WIFEXITED(*status)) return "exit status " + std::to_string(WEXITSTATUS(*status));
  if (WIFSIGNALED(*status)) {
    return "killed by signal " + std::to_string(WTERMSIG(*status)) +
           (WCOREDUMP(*status) ? " (core dumped)" : "");
  }
  return "wait status " + std::to_string(*status);
}

inline bool ExitedWith(std::optional<int> status, int code) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

}  // namespace e2e
