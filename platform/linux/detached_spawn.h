#pragma once
// Starting a helper program (the desktop's opener, a browser) and forgetting about it.
#include <string>
#include <vector>

namespace platform::spawn {

// Starts `program` (looked up on PATH when it has no slash) with exactly `arguments` as its
// argument vector after argv[0] = `program`, in `directory` when that is not empty, with
// standard input and output on /dev/null and no other descriptor of ours. No shell is
// involved, so no character of an argument means anything but itself. Does not wait:
// the one reaper (child_reaper.h) collects the child when it ends, so it never lingers as
// a zombie, and the process's SIGCHLD handling is left alone.
// Returns 0 once the child runs, else the errno of the failure (ENOENT when there is no
// such program).
int SpawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& directory = {});

}  // namespace platform::spawn
