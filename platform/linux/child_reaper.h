#pragma once
// Collecting the exit of the programs we start, so that none lingers as a zombie, without a
// thread per program: a browser may run for hours, and a hundred waiting threads would hold
// some 800 MB of address space that the virtual memory line then lacks.
#include <sys/types.h>

namespace platform::spawn {

// Hands `child` (a child of this process) to the one reaper thread, started on first use,
// which collects its exit status whenever it ends, holding no descriptor for it (but for the
// time a child someone else started has ended and waits for its owner). The rest of the
// process's children are left for whoever started them to collect (the thread waits for any
// child without collecting it, and collects only its own), and the process's SIGCHLD handling
// is left alone.
void ReapWhenDone(pid_t child);

// Hands every child the process already has to the reaper: children inherited across exec (a
// shell's `sleep 1 & exec orvane`) that no code of this program started or will collect, so
// that they are collected too once they end rather than linger as zombies. Call it at start,
// before anything starts children of its own; with none inherited, no thread is started.
void AdoptInheritedChildren();

}  // namespace platform::spawn
