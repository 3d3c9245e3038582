#include "platform/linux/cgroup_memory.h"

#include <optional>
#include <string_view>

#include "platform/linux/proc_text.h"

namespace platform::procfs {
namespace {

struct Membership {
  std::string directory;  // the memory hierarchy's mount under the cgroup root
  std::string path;       // the process's group within it, starting with '/'
  bool v1 = false;
};

bool HasMemoryController(std::string_view controllers) {
  while (!controllers.empty()) {
    const std::size_t comma = controllers.find(',');
    if (controllers.substr(0, comma) == "memory") return true;
    if (comma == std::string_view::npos) break;
    controllers.remove_prefix(comma + 1);
  }
  return false;
}

// A group path must stay inside the hierarchy it names.
bool IsSafeGroupPath(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    if (path.substr(start, slash - start) == "..") return false;
    start = slash + 1;
  }
  return true;
}

std::optional<Membership> FindMembership(const std::string& proc_root) {
  const auto text = ReadTextFile(JoinPath(proc_root, "self/cgroup"));
  if (!text) return std::nullopt;
  std::optional<Membership> v2;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t newline = rest.find('\n');
    if (newline == std::string_view::npos) break;  // a cut-off line names no group safely
    const std::string_view line = rest.substr(0, newline);
    rest.remove_prefix(newline + 1);
    // "hierarchy-ID:controller-list:cgroup-path" (man 7 cgroups, /proc/[pid]/cgroup)
    const std::size_t first = line.find(':');
    if (first == std::string_view::npos) continue;
    const std::size_t second = line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view id = line.substr(0, first);
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string path(line.substr(second + 1));
    if (!IsSafeGroupPath(path)) continue;
    if (HasMemoryController(controllers)) return Membership{"memory", path, true};
    if (id == "0" && controllers.empty()) v2 = Membership{"", path, false};
  }
  return v2;
}

// The number in a one-value cgroup file; nullopt for "max", a missing file or garbage.
std::optional<std::uint64_t> ReadValue(const std::string& path) {
  const auto text = ReadTextFile(path);
  if (!text) return std::nullopt;
  std::string_view value = *text;
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
  const auto number = ParseDecimal(value);
  if (!number) return std::nullopt;
  return *number;
}

}  // namespace

std::vector<CgroupLimit> ReadCgroupLimits(const std::string& proc_root,
                                          const std::string& cgroup_root) {
  std::vector<CgroupLimit> limits;
  const auto membership = FindMembership(proc_root);
  if (!membership) return limits;
  const std::string hierarchy = JoinPath(cgroup_root, membership->directory);
  const char* limit_file = membership->v1 ? "memory.limit_in_bytes" : "memory.max";
  const char* usage_file = membership->v1 ? "memory.usage_in_bytes" : "memory.current";

  // From the process's own group up to the hierarchy's root.
  std::string group = membership->path;
  while (true) {
    const std::string directory = JoinPath(hierarchy, group);
    if (const auto limit = ReadValue(JoinPath(directory, limit_file))) {
      const auto usage = ReadValue(JoinPath(directory, usage_file));
      limits.push_back(CgroupLimit{*limit, usage.value_or(*limit)});
    }
    if (group == "/") break;
    const std::size_t slash = group.find_last_of('/');
    group = slash == 0 ? std::string("/") : group.substr(0, slash);
  }
  return limits;
}

}  // namespace platform::procfs
