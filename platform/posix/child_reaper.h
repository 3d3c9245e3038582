#pragma once
// Collecting the exit of the programs we start, so that none lingers as a zombie, without a
// thread per program: a browser may run for hours, and a hundred waiting threads would hold
// some 800 MB of address space that the virtual memory line then lacks.
#include <sys/types.h>

namespace platform::posix {

// Hands `child` (a child of this process) to the one reaper thread, started on first use,
// which collects its exit status whenever it ends, holding no descriptor for it. The rest of
// the process's children are left for whoever started them to collect (the thread waits for
// any child without collecting it, and collects only its own), and the process's SIGCHLD
// handling is left alone.
void ReapWhenDone(pid_t child);

}  // namespace platform::posix
