#pragma once
// What the kernel says of a process: its resident size, the read calls it has made, and the
// children it has not reaped.
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// One "Name:\tvalue" field of /proc/<pid>/status, the value as written.
inline std::optional<std::string> StatusField(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name + ":", 0) != 0) continue;
    const auto start = line.find_first_not_of(" \t", name.size() + 1);
    return start == std::string::npos ? std::string() : line.substr(start);
  }
  return std::nullopt;
}

// VmRSS in kilobytes; nothing once the process is gone.
inline std::optional<long> ResidentKb(pid_t pid) {
  const auto field = StatusField(pid, "VmRSS");
  if (!field) return std::nullopt;
  return std::stol(*field);
}

// The read calls the process has made so far (syscr of /proc/<pid>/io): a count of what it
// did, which a loaded machine leaves as it is, unlike the processor time the same work takes.
inline std::optional<long long> ReadCalls(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  long long value = 0;
  while (in >> name >> value) {
    if (name == "syscr:") return value;
  }
  return std::nullopt;
}

struct ChildInfo {
  pid_t pid = 0;
  char state = '?';
  std::string name;
};

// Every process whose parent is `parent`, with its state letter (Z for a zombie).
inline std::vector<ChildInfo> ChildrenOf(pid_t parent) {
  std::vector<ChildInfo> children;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = pid_t(std::stol(name));
    const auto ppid = StatusField(pid, "PPid");
    if (!ppid || std::stol(*ppid) != parent) continue;
    const auto state = StatusField(pid, "State");
    const auto command = StatusField(pid, "Name");
    children.push_back({pid, state && !state->empty() ? (*state)[0] : '?', command.value_or("")});
  }
  return children;
}

inline std::vector<ChildInfo> ZombieChildrenOf(pid_t parent) {
  std::vector<ChildInfo> zombies;
  for (const ChildInfo& c : ChildrenOf(parent)) {
    if (c.state == 'Z') zombies.push_back(c);
  }
  return zombies;
}

// How often the thread named `thread` of process `pid` has gone to sleep and been woken so far
// (its voluntary context switches); nothing while the process has no such thread.
inline std::optional<long> ThreadWakeUps(pid_t pid, const std::string& thread) {
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (name != thread) continue;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    }
  }
  return std::nullopt;
}

}  // namespace e2e
