#pragma once
// SetProcessWorkingSetSize(process, -1, -1): give back as much of our memory as we can.
#include <cstddef>

namespace platform::procfs {

// Returns the heap's free pages to the system (malloc_trim), and the first time after
// start-up (five seconds from the program's start: the ten-second timer's first trim, not the
// resize that shows the window), also drops the clean file pages we no longer use from our
// page tables (DropCleanFilePages).
//
// The pages still in use stay where they are. Asking the kernel to page them out
// (MADV_PAGEOUT) frees nothing on a machine without swap, where anonymous pages have nowhere
// to go, and costs a read of the map list and a call per mapping every time; with swap, it
// writes out the heap and surfaces that the very next paint touches, and every tick after a
// trim waits for the disk to read them back. The kernel reclaims our idle pages by itself
// when memory runs short.
void TrimWorkingSet();

// Takes the pages of read-only private file mappings (the libraries' and the program's code,
// symbol and relocation tables) out of our resident set, as emptying a working set does: the
// pages stay in the page cache, where other processes share them, and a page touched again is
// mapped back without reading the disk. Most of them were touched once, while the loader
// linked the libraries and the window was built, and never again. A page the process changed
// (relocated data made read-only afterwards, a debugger's breakpoint) is anonymous memory that
// only we hold, and stays: /proc/self/pagemap tells each page's kind. Worth doing once, after
// start-up: later, the pages found would be those each second's work touches again. Returns
// the bytes taken out; 0 when the map list or the page map cannot be read.
std::size_t DropCleanFilePages();

}  // namespace platform::procfs
