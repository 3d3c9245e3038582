#pragma once
// What the tests of the Linux services share: the fixture /proc trees, this process's own
// figures, and a forked child to run what must not touch the test process.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/proc_text.h"

namespace platform::linux_test {


constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;
constexpr std::uint64_t kGiB = 1024 * kMiB;
constexpr std::size_t kBlockChars = 1'048'576;  // the release's block: 2 MiB of characters

inline std::string Root(const std::string& name) {
  return std::string(ORVANE_TEST_DATA_DIR) + "/proc/" + name;
}

// A kB figure of this process's /proc/self/status, in bytes.
inline std::uint64_t SelfStatusBytes(const char* key) {
  const auto text = procfs::ReadTextFile("/proc/self/status");
  if (!text) return 0;
  const auto line = procfs::FindKeyedLine(*text, key);
  if (!line) return 0;
  return procfs::ParseKilobyteValue(*line).value_or(0);
}

// Runs `work` in a forked child (so that what it does to its memory or limits stays there)
// and returns the numbers it produced; empty when the child did not finish cleanly.
inline std::vector<std::uint64_t> InChild(const std::function<std::vector<std::uint64_t>()>& work) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    const std::vector<std::uint64_t> numbers = work();
    const auto bytes = static_cast<ssize_t>(numbers.size() * sizeof(std::uint64_t));
    const bool written = ::write(pipe_ends[1], numbers.data(), static_cast<size_t>(bytes)) == bytes;
    ::_exit(written ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  std::vector<std::uint64_t> numbers;
  std::uint64_t number = 0;
  while (::read(pipe_ends[0], &number, sizeof number) == sizeof number) numbers.push_back(number);
  ::close(pipe_ends[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return {};
  }
  return numbers;
}

// The children of this process whose state is one of `states` ("Z": ended, not collected; empty:
// any state), by pid, sorted.
inline std::vector<pid_t> ChildrenIn(const std::string& states = "") {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream file(entry.path() / "stat");
    std::string stat;
    std::getline(file, stat);
    // "pid (comm) state ppid ...": comm may hold anything, so read from its end.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    long parent = 0;
    if (rest >> state >> parent && parent == ::getpid() && (states.empty() || states.find(state) != std::string::npos))
      found.push_back(pid_t(std::stol(name)));
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace platform::linux_test
