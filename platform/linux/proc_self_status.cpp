#include "platform/linux/proc_self_status.h"

#include "platform/linux/proc_text.h"

namespace platform::procfs {

ProcResult<std::uint64_t> ReadVmSize(const std::string& proc_root) {
  const auto text = ReadTextFile(JoinPath(proc_root, "self/status"));
  if (!text) return text.error();
  const auto line = FindKeyedLine(*text, "VmSize:");
  if (!line) return line.error();
  return ParseKilobyteValue(*line);
}

}  // namespace platform::procfs
