#pragma once
// The unit tests also run on another processor's build under a user-mode emulator (qemu-user),
// which stands between the program and the kernel and answers a few calls its own way. The
// runner names the emulator in ORVANE_TEST_EMULATOR; a test of such a call skips there, saying
// what the emulator does differently, and runs everywhere else.
#include <gtest/gtest.h>

#include <cstdlib>

namespace test_support {

// The emulator the tests run under, or nullptr on the processor they were built for.
inline const char* UserEmulator() {
  const char* name = std::getenv("ORVANE_TEST_EMULATOR");
  return name != nullptr && *name != '\0' ? name : nullptr;
}

// What qemu-user does unlike the kernel, as the skips say it.
inline constexpr const char* kEmulatorKeepsRlimitAs =
    "keeps RLIMIT_AS to itself: the program's mappings are not held to it";
inline constexpr const char* kEmulatorMapsAsItTranslates =
    "maps memory of its own as it translates code, so VmSize moves between two readings";
inline constexpr const char* kEmulatorHidesExecErrors =
    "runs a spawned child as a forked copy, so posix_spawn reports success when its exec fails";

}  // namespace test_support

// Skips the test under a user-mode emulator, with the reason.
#define SKIP_UNDER_USER_EMULATOR(reason)                                                  \
  do {                                                                                    \
    if (const char* emulator = ::test_support::UserEmulator()) {                           \
      GTEST_SKIP() << "under " << emulator << ", which " << (reason);                      \
    }                                                                                     \
  } while (0)
