#include "platform/linux/meminfo.h"

#include <string_view>

#include "platform/linux/proc_text.h"

namespace platform::procfs {
namespace {

ProcResult<std::uint64_t> Field(std::string_view text, std::string_view key) {
  const auto line = FindKeyedLine(text, key);
  if (!line) return line.error();
  return ParseKilobyteValue(*line);
}

}  // namespace

ProcResult<Meminfo> ReadMeminfo(const std::string& proc_root) {
  const auto text = ReadTextFile(JoinPath(proc_root, "meminfo"));
  if (!text) return text.error();
  Meminfo info;
  info.mem_total = Field(*text, "MemTotal:");
  info.mem_available = Field(*text, "MemAvailable:");
  info.swap_total = Field(*text, "SwapTotal:");
  info.swap_free = Field(*text, "SwapFree:");
  return info;
}

}  // namespace platform::procfs
