#include "platform/posix/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform::posix {

void OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is this one, as the lower ones are open by now. Without a
    // /dev/null, a descriptor that reads and writes nothing holds the place.
    int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened < 0) opened = ::open("/", O_PATH);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

}  // namespace platform::posix
