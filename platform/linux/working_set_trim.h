#pragma once
// SetProcessWorkingSetSize(process, -1, -1): give back as much of our memory as we can.

namespace platform::procfs {

// Returns the heap's free pages to the system (malloc_trim).
//
// The pages still in use stay where they are. Asking the kernel to page them out
// (MADV_PAGEOUT) frees nothing on a machine without swap, where anonymous pages have nowhere
// to go, and costs a read of the map list and a call per mapping every time; with swap, it
// writes out the heap and surfaces that the very next paint touches, and every tick after a
// trim waits for the disk to read them back. The kernel reclaims our idle pages by itself
// when memory runs short.
void TrimWorkingSet();

}  // namespace platform::procfs
