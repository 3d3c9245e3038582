// Descriptors 0, 1 and 2 closed by whoever started the program are opened again on /dev/null
// before anything else can take their numbers; open ones are left as they are.
#include "platform/posix/standard_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace platform::posix {
namespace {

std::string Target(int fd) {
  char target[256] = {};
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
  return length > 0 ? std::string(target, std::size_t(length)) : std::string("(closed)");
}

// In a child of its own, as it closes the test's own standard descriptors: 0 when every
// check held, else the number of the first that failed.
int InChild(const std::vector<int>& closed) {
  const pid_t child = ::fork();
  if (child == 0) {
    // Descriptor 1 kept apart, to tell that an open one is left alone.
    const std::string before = Target(1);
    for (int fd : closed) ::close(fd);
    OpenStandardDescriptors();
    for (int fd = 0; fd <= 2; ++fd) {
      const bool was_closed = std::find(closed.begin(), closed.end(), fd) != closed.end();
      if (was_closed && Target(fd) != "/dev/null") ::_exit(10 + fd);
      if (!was_closed && fd == 1 && Target(fd) != before) ::_exit(20);
    }
    if (::fcntl(2, F_GETFL) < 0 || (::fcntl(2, F_GETFL) & O_ACCMODE) == O_RDONLY) ::_exit(21);
    const int next = ::open("/dev/null", O_RDONLY);
    ::_exit(next >= 3 ? 0 : 22);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(StandardDescriptors, ClosedOnesAreOpenedOnDevNullBeforeAnythingElse) {
  const struct {
    const char* name;
    std::vector<int> closed;
  } cases[] = {
      {"none closed", {}},     {"standard input", {0}},   {"standard output", {1}},
      {"standard error", {2}}, {"all three", {0, 1, 2}}, {"input and error", {0, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InChild(c.closed), 0);
  }
}

}  // namespace
}  // namespace platform::posix
