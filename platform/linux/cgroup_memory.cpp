#include "platform/linux/cgroup_memory.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/linux/proc_text.h"

namespace platform::procfs {
namespace {

struct Membership {
  std::string path;  // the process's group within its hierarchy, starting with '/'
  bool v1 = false;
};

bool HasOption(std::string_view options, std::string_view wanted) {
  while (!options.empty()) {
    const std::size_t comma = options.find(',');
    if (options.substr(0, comma) == wanted) return true;
    if (comma == std::string_view::npos) break;
    options.remove_prefix(comma + 1);
  }
  return false;
}

// The components of a '/'-separated path, empty ones left out.
std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty()) parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

// A group path must stay inside the hierarchy it names.
bool IsSafeGroupPath(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  for (const std::string& part : Components(path)) {
    if (part == "..") return false;
  }
  return true;
}

std::optional<Membership> FindMembership(std::string_view text) {
  std::optional<Membership> v2;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos) break;  // a cut-off line names no group safely
    const std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline + 1);
    // "hierarchy-ID:controller-list:cgroup-path" (man 7 cgroups, /proc/[pid]/cgroup)
    const std::size_t first = line.find(':');
    if (first == std::string_view::npos) continue;
    const std::size_t second = line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view id = line.substr(0, first);
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string path(line.substr(second + 1));
    if (!IsSafeGroupPath(path)) continue;
    if (HasOption(controllers, "memory")) return Membership{path, true};
    if (id == "0" && controllers.empty()) v2 = Membership{path, false};
  }
  return v2;
}

// mountinfo writes blanks, tabs, newlines and backslashes in paths as \ooo (octal).
std::string Unescape(std::string_view field) {
  const auto octal = [&](std::size_t at) { return field[at] >= '0' && field[at] <= '7'; };
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out.push_back(char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
      i += 3;
      continue;
    }
    out.push_back(field[i]);
  }
  return out;
}

// `path` without a trailing slash (but "/" stays).
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

struct Mount {
  std::string root;         // the directory of the hierarchy mounted there
  std::string mount_point;  // where
};

// A mount of the memory hierarchy: "cgroup" with the "memory" super option for v1, "cgroup2"
// for v2 (proc(5), /proc/[pid]/mountinfo); nullopt for any other line.
std::optional<Mount> MemoryMount(std::string_view line, bool v1) {
  std::vector<std::string_view> fields;
  while (!line.empty()) {
    const std::size_t blank = line.find(' ');
    fields.push_back(line.substr(0, blank));
    if (blank == std::string_view::npos) break;
    line.remove_prefix(blank + 1);
  }
  // id parent major:minor root mount-point options [optional fields] - type source super-options
  std::size_t dash = 6;
  while (dash < fields.size() && fields[dash] != "-") ++dash;
  if (dash + 3 >= fields.size()) return std::nullopt;
  const std::string_view type = fields[dash + 1];
  const std::string_view options = fields[dash + 3];
  const bool wanted = v1 ? type == "cgroup" && HasOption(options, "memory") : type == "cgroup2";
  if (!wanted) return std::nullopt;
  return Mount{Unescape(fields[3]), Unescape(fields[4])};
}

// The longest line of a cgroup mount: its root, mount point and source are paths of up to
// PATH_MAX bytes, each byte written as up to four, and its options fit a page. Other mounts
// can have longer lines (an overlay of hundreds of layers lists them all); those are skipped
// unread, so a line of any length costs no more memory than this.
constexpr std::size_t kMaxMountLine = 64 * 1024;
// The memory hierarchy is rarely mounted more than a few times, at short paths. The mounts of
// it kept from one reading hold at most this many bytes of paths (thousands of mounts at
// ordinary lengths); later ones are left out, so a table of any length and content holds the
// reading to a bounded size.
constexpr std::size_t kMaxMemoryMountBytes = 1 << 20;

// The memory hierarchy's mounts, read from the mount table whatever its length; kMissingFile
// without a table, kUnreadable when it cannot be read.
ProcResult<std::vector<Mount>> MemoryMounts(const std::string& proc_root, bool v1) {
  std::vector<Mount> mounts;
  std::size_t bytes = 0;
  const auto skipped = ReadTextLines(
      JoinPath(proc_root, "self/mountinfo"),
      [&](std::string_view line) {
        auto mount = MemoryMount(line, v1);
        if (!mount) return;
        bytes += mount->root.size() + mount->mount_point.size();
        if (bytes <= kMaxMemoryMountBytes) mounts.push_back(std::move(*mount));
      },
      kMaxMountLine);
  if (!skipped) return skipped.error();
  return mounts;
}

bool Readable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

bool ListsProcess(const std::string& procs_file, pid_t pid) {
  // Read once in a search through many groups: not worth a kept descriptor.
  const auto text = ReadTextFileOnce(procs_file);
  if (!text) return false;
  const std::string wanted = std::to_string(pid);
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t newline = rest.find('\n');
    if (rest.substr(0, newline) == wanted) return true;
    if (newline == std::string_view::npos) break;
    rest.remove_prefix(newline + 1);
  }
  return false;
}

// The directories `depth` levels below `directory` whose `below` lists this process: the
// root of our cgroup namespace, seen from a mount made outside it. Bounded, as a hierarchy
// may hold thousands of groups.
std::optional<std::string> FindNamespaceRoot(const std::string& directory, int depth, const std::string& below,
                                             int& budget) {
  if (depth == 0) {
    const std::string group = JoinPath(directory, below);
    if (ListsProcess(JoinPath(group, "cgroup.procs"), ::getpid())) return group;
    return std::nullopt;
  }
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (!found && budget > 0) {
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (entry->d_type != DT_DIR || name == "." || name == "..") continue;
    --budget;
    found = FindNamespaceRoot(JoinPath(directory, name), depth - 1, below, budget);
  }
  ::closedir(dir);
  return found;
}

// What a one-value cgroup file says.
struct Reading {
  std::optional<std::uint64_t> value;  // nullopt: no figure ("max", or no such file)
  bool unreadable = false;             // the file is there, but no figure can be read from it
  bool missing = false;                // there is no such file
};

Reading ReadValue(const std::string& path) {
  const auto text = ReadTextFile(path);
  if (!text) {
    const bool missing = text.error() == ProcError::kMissingFile;
    return Reading{std::nullopt, !missing, missing};
  }
  std::string_view value = *text;
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
  if (value == "max") return Reading{};
  const auto number = ParseDecimal(value);
  if (!number) return Reading{std::nullopt, true};
  return Reading{*number, false};
}

// Whether the process has a cgroup namespace of its own: the initial one's inode number is
// fixed (PROC_CGROUP_INIT_INO, include/linux/proc_ns.h).
bool InOwnCgroupNamespace(const std::string& proc_root) {
  const std::string link = JoinPath(proc_root, "self/ns/cgroup");
  char target[64] = {};
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
  if (length <= 0) return false;
  return std::string_view(target, std::size_t(length)) != "cgroup:[4026531835]";
}

const char* LimitFile(bool v1) { return v1 ? "memory.limit_in_bytes" : "memory.max"; }
const char* UsageFile(bool v1) { return v1 ? "memory.usage_in_bytes" : "memory.current"; }

// A directory we take for the process's group: v1 groups all have their limit file, v2
// groups their process list (memory.max only where the parent enables the controller).
bool LooksLikeGroup(const std::string& directory, bool v1) {
  return Readable(JoinPath(directory, v1 ? LimitFile(true) : "cgroup.procs"));
}

}  // namespace

CgroupMemoryReader::CgroupMemoryReader(std::string proc_root, std::string cgroup_root)
    : proc_root_(std::move(proc_root)), cgroup_root_(std::move(cgroup_root)) {}

std::optional<CgroupMemoryReader::Place> CgroupMemoryReader::Locate(const std::string& cgroup_text) {
  const auto membership = FindMembership(cgroup_text);
  if (!membership) return std::nullopt;
  const bool v1 = membership->v1;
  const auto mounts = MemoryMounts(proc_root_, v1);
  if (!mounts) {
    // A mount table that cannot be read hides where the group is; only without one at all
    // is the hierarchy taken to be where it usually is.
    if (mounts.error() != ProcError::kMissingFile) return std::nullopt;
    const std::string top = JoinPath(cgroup_root_, v1 ? "memory" : "");
    return Place{JoinPath(top, membership->path), top, v1};
  }
  const std::vector<std::string> group = Components(membership->path);
  for (const Mount& mount : *mounts) {
    const std::vector<std::string> root = Components(mount.root);
    std::size_t ups = 0;
    while (ups < root.size() && root[ups] == "..") ++ups;
    if (ups == 0) {
      // The mount shows the hierarchy from `root` down: the group must lie below it.
      if (root.size() > group.size() || !std::equal(root.begin(), root.end(), group.begin())) continue;
      std::string directory = mount.mount_point;
      for (std::size_t i = root.size(); i < group.size(); ++i) directory = JoinPath(directory, group[i]);
      if (LooksLikeGroup(directory, v1)) return Place{directory, mount.mount_point, v1};
      continue;
    }
    // A mount from outside our cgroup namespace: its root lies `ups` levels above ours.
    if (ups != root.size()) continue;  // a branch beside ours, which cannot hold our group
    int budget = 10000;
    const auto found = FindNamespaceRoot(mount.mount_point, int(ups), membership->path, budget);
    if (found && LooksLikeGroup(*found, v1)) return Place{*found, mount.mount_point, v1};
  }
  return std::nullopt;
}

CgroupMemory CgroupMemoryReader::Read() {
  // A process moved to another group while its limits are read finds files of the group it
  // left gone or failing; it is read again where it now is. A few times at most: a process
  // moved to and fro without pause could otherwise keep the reading going.
  for (int attempt = 0;; ++attempt) {
    bool moved = false;
    CgroupMemory result = ReadOnce(moved);
    if (!moved) return result;
    if (attempt == 2) return CgroupMemory{{}, true};
  }
}

CgroupMemory CgroupMemoryReader::ReadOnce(bool& moved) {
  CgroupMemory result;
  const std::string cgroup_file = JoinPath(proc_root_, "self/cgroup");
  const auto text = ReadTextFile(cgroup_file);
  if (!text) {
    // No cgroup file: a kernel without control groups, so no limit. One that is there but
    // cannot be read may name any group.
    result.unseen = text.error() != ProcError::kMissingFile;
    return result;
  }
  const auto membership = FindMembership(*text);
  if (!membership) return result;
  if (!place_ || *text != located_for_ || !LooksLikeGroup(place_->directory, place_->v1)) {
    place_ = Locate(*text);
    located_for_ = *text;
  }
  if (!place_) {
    // A group of our own we cannot see into: its limit may be anything.
    result.unseen = membership->path != "/" || InOwnCgroupNamespace(proc_root_);
    return result;
  }
  // A file that is gone or fails although the group was found: read again if the process
  // has moved meanwhile; else the group cannot be read, and its limit may be any.
  const auto gone_or_failing = [&] {
    const auto now = ReadTextFile(cgroup_file);
    moved = now && *now != *text;
    result.limits.clear();
    result.unseen = true;
    return result;
  };
  // From the process's own group up to the highest one the mount shows.
  std::string directory = WithoutTrailingSlash(place_->directory);
  const std::string top = WithoutTrailingSlash(place_->top);
  while (true) {
    const Reading limit = ReadValue(JoinPath(directory, LimitFile(place_->v1)));
    // A limit that cannot be read may be the one that binds; a group that is no longer
    // there is one the process has left.
    if (limit.unreadable || (limit.missing && !Readable(directory))) return gone_or_failing();
    if (limit.value) {
      const Reading usage = ReadValue(JoinPath(directory, UsageFile(place_->v1)));
      if (usage.missing && !Readable(directory)) return gone_or_failing();
      // A usage that cannot be read counts as full, so that a commit is refused rather than
      // risked.
      result.limits.push_back(CgroupLimit{*limit.value, usage.value.value_or(*limit.value)});
    }
    if (directory.size() <= top.size()) break;
    const std::size_t slash = directory.find_last_of('/');
    if (slash == std::string::npos || slash < top.size()) break;
    directory.resize(slash);
  }
  return result;
}

std::vector<CgroupLimit> ReadCgroupLimits(const std::string& proc_root, const std::string& cgroup_root) {
  return CgroupMemoryReader(proc_root, cgroup_root).Read().limits;
}

}  // namespace platform::procfs
