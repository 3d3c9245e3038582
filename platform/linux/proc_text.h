#pragma once
// Reading small kernel text files and the numbers in them, without wrapping on overflow.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/linux/proc_result.h"

namespace platform::procfs {

// `root` joined with `relative` ("/proc" + "meminfo" → "/proc/meminfo").
std::string JoinPath(std::string_view root, std::string_view relative);

// Reads the whole file (kernel text files are read in one go: their size on disk is 0, so
// a size cannot be asked for first). Reading stops early once `enough` says the text read so
// far holds what the caller needs, or at `limit` bytes. kMissingFile when there is no such
// file, kUnreadable when it is there but cannot be opened or read (no descriptor left, say).
// A file on procfs or a cgroup file system stays open after its first reading and is read
// again from offset 0 for as long as its path still names it, so that it can still be read
// when the descriptor table is full.
ProcResult<std::string> ReadTextFile(const std::string& path,
                                     const std::function<bool(std::string_view)>& enough = nullptr,
                                     std::size_t limit = 1 << 20);

// The same for a file read once and then not again: never kept open.
ProcResult<std::string> ReadTextFileOnce(const std::string& path);

// Reads a file of any length one line at a time, holding at most `max_line` bytes of it:
// `line` gets each complete line of up to `max_line` bytes, without its newline. A longer line
// is skipped without being held (no line the caller looks for is that long), and so is a last
// line without a newline (cut short). The number of lines skipped for their length, or
// kMissingFile / kUnreadable as for ReadTextFile. Kept open as ReadTextFile keeps a file.
ProcResult<std::size_t> ReadTextLines(const std::string& path, const std::function<void(std::string_view)>& line,
                                      std::size_t max_line);

// An unsigned decimal of one or more digits and nothing else; kNotANumber for anything
// else (signs, blanks, letters, empty), kOverflow when it does not fit 64 bits.
ProcResult<std::uint64_t> ParseDecimal(std::string_view digits);

// `value` times `factor`, or kOverflow.
ProcResult<std::uint64_t> CheckedMultiply(std::uint64_t value, std::uint64_t factor);

// The text of `line` after `key` (e.g. "MemTotal:"), for key-value files such as
// /proc/meminfo and /proc/self/status: finds the line that starts with `key`, and returns
// what follows it up to the end of the line. The field must end in a newline: a file that
// ends mid-line was cut short while we read it, and a number at its end may be missing
// digits. kAbsentField / kTruncated.
ProcResult<std::string_view> FindKeyedLine(std::string_view text, std::string_view key);

// A "<number> kB" value as /proc/meminfo and /proc/self/status print it, in bytes
// (the kernel's "kB" is 1024 bytes: fs/proc/meminfo.c show_val_kb shifts pages by
// PAGE_SHIFT - 10). A value with no unit is taken as a plain count.
ProcResult<std::uint64_t> ParseKilobyteValue(std::string_view value);

}  // namespace platform::procfs
