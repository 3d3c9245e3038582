#pragma once
// A child of this process's own cgroup v1 cpu group, held to a share of one processor: a
// program moved into it runs as on a machine too slow for it, and goes back out when the test
// is done with it. Removed again at the end. Needs root and the v1 cpu controller (`Why` says
// what is missing).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace e2e {

class CpuGroup {
 public:
  // `percent` of one processor.
  explicit CpuGroup(int percent) {
    std::ifstream cgroup("/proc/self/cgroup");
    std::string own;
    bool found = false;
    for (std::string line; std::getline(cgroup, line);) {
      const std::size_t first = line.find(':'), second = line.find(':', first + 1);
      if (second == std::string::npos) continue;
      const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
      if (controllers.find(",cpu,") != std::string::npos) {
        own = line.substr(second + 1);
        found = true;
      }
    }
    if (!found) {
      why_ = "no cgroup v1 cpu controller for this process";
      return;
    }
    parent_ = std::filesystem::path("/sys/fs/cgroup/cpu") / own.substr(1);
    path_ = parent_ / ("orvane-e2e-slow-" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::create_directory(path_, ec);
    if (ec) {
      why_ = "cannot make a cpu group under " + parent_.string() + ": " + ec.message();
      path_.clear();
      return;
    }
    constexpr long kPeriodUs = 100'000;
    std::ofstream(path_ / "cpu.cfs_period_us") << kPeriodUs;
    std::ofstream quota(path_ / "cpu.cfs_quota_us");
    quota << kPeriodUs * percent / 100;
    quota.close();
    if (!quota) why_ = "the cpu quota did not take";
  }
  ~CpuGroup() {
    if (path_.empty()) return;
    // Whatever is still inside goes back to the parent first: a group goes once it is empty.
    std::ifstream inside(path_ / "cgroup.procs");
    for (long pid = 0; inside >> pid;) Leave(pid_t(pid));
    for (int i = 0; i < 50 && ::rmdir(path_.c_str()) != 0; ++i) ::usleep(100'000);
  }
  CpuGroup(const CpuGroup&) = delete;
  CpuGroup& operator=(const CpuGroup&) = delete;

  // Empty when the group is usable.
  const std::string& Why() const { return why_; }
  bool Join(pid_t pid) const { return Write(path_ / "cgroup.procs", pid); }
  bool Leave(pid_t pid) const { return Write(parent_ / "cgroup.procs", pid); }

 private:
  static bool Write(const std::filesystem::path& procs, pid_t pid) {
    std::ofstream out(procs);
    out << pid << '\n';
    out.close();
    return bool(out);
  }

  std::filesystem::path parent_, path_;
  std::string why_;
};

}  // namespace e2e
