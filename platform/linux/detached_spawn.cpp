/*
 * Starts a program through posix_spawnp and passes its pid to the reaper, so the caller neither
 * waits for it nor collects it. SpawnDetached makes a SpawnSetup, which owns the two posix_spawn
 * objects, has Configure fill them, and gives both to the spawn. Failures travel as returned error
 * numbers, and the first one ends the call with nothing handed to the reaper.
 */
#include "platform/linux/detached_spawn.h"

#include "platform/linux/child_reaper.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace platform::spawn {
namespace {

// posix_spawn's attribute and file-action objects, released on every path.
class SpawnSetup {
 public:
  // When the second init fails, the first object is destroyed here and ready_ goes false, so the
  // destructor leaves both alone.
  SpawnSetup() {
    ready_ = ::posix_spawnattr_init(&attributes_) == 0;
    if (ready_ && ::posix_spawn_file_actions_init(&actions_) != 0) {
      ::posix_spawnattr_destroy(&attributes_);
      ready_ = false;
    }
  }
  ~SpawnSetup() {
    if (!ready_) return;
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  bool ready() const { return ready_; }
  posix_spawnattr_t* attributes() { return &attributes_; }
  posix_spawn_file_actions_t* actions() { return &actions_; }

 private:
  bool ready_ = false;
  posix_spawnattr_t attributes_{};
  posix_spawn_file_actions_t actions_{};
};

// The child starts clean: default signal handling and an empty signal mask whatever ours
// are, its own session (a Ctrl+C meant for us does not close the browser it opened),
// quiet standard streams, none of our other descriptors.
int Configure(SpawnSetup& setup, const std::string& directory) {
  sigset_t all;
  sigset_t none;
  ::sigfillset(&all);
  ::sigemptyset(&none);
  // The signal set and mask given below take effect only with these flags set.
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
#ifdef POSIX_SPAWN_SETSID
  flags |= POSIX_SPAWN_SETSID;
#endif
  int error = ::posix_spawnattr_setflags(setup.attributes(), flags);
  if (error == 0) error = ::posix_spawnattr_setsigdefault(setup.attributes(), &all);
  if (error == 0) error = ::posix_spawnattr_setsigmask(setup.attributes(), &none);
  posix_spawn_file_actions_t* actions = setup.actions();
  if (error == 0) error = ::posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0);
  if (error == 0) error = ::posix_spawn_file_actions_addopen(actions, 1, "/dev/null", O_WRONLY, 0);
  // File actions run in the order added, so 1 must be opened before 2 becomes a copy of it.
  if (error == 0) error = ::posix_spawn_file_actions_adddup2(actions, 1, 2);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  if (error == 0) error = ::posix_spawn_file_actions_addclosefrom_np(actions, 3);
#endif
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
  if (error == 0 && !directory.empty()) {
    error = ::posix_spawn_file_actions_addchdir_np(actions, directory.c_str());
  }
#else
  // With no way to change directory in the child, fail rather than start the program in the wrong
  // place.
  if (error == 0 && !directory.empty()) error = ENOSYS;
#endif
  return error;
}

}  // namespace

int SpawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& directory) {
  if (program.empty()) return ENOENT;
  SpawnSetup setup;
  if (!setup.ready()) return ENOMEM;
  if (const int error = Configure(setup, directory); error != 0) return error;

  std::vector<char*> argv;
  // Room for the program's name and the closing null too: three arguments take five slots. The
  // pointers borrow strings that outlive the spawn.
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t child = 0;
  // The error is the return value, not errno; child is a valid pid only when it is 0.
  const int error = ::posix_spawnp(&child, program.c_str(), setup.actions(), setup.attributes(),
                                   argv.data(), environ);
  if (error != 0) return error;
  ReapWhenDone(child);
  return 0;
}

}  // namespace platform::spawn
