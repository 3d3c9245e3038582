#pragma once
// SetProcessWorkingSetSize(process, -1, -1): give back as much of our memory as we can.
#include <string>

namespace platform::procfs {

// Returns the heap's free pages to the system (malloc_trim) and asks the kernel to
// reclaim the pages of this process's private mappings listed in
// `<proc_root>/self/maps` (madvise MADV_PAGEOUT, Linux 5.4). Every failure is ignored:
// mappings the kernel refuses (the vsyscall page, special mappings) are skipped and the
// rest are still trimmed. Returns false only when the map list cannot be read.
bool TrimWorkingSet(const std::string& proc_root);

}  // namespace platform::procfs
