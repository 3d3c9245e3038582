#include "toolkit/backends/x11/x11_open_failure.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace toolkit {
namespace {

// Where an X server of this machine listens for display N: the socket that Xlib's transport
// connects to, tried in Linux's abstract namespace first and then in the file system.
constexpr std::string_view kSocketPrefix = "/tmp/.X11-unix/X";

// 0 when a connection to the Unix socket `path` is taken (in the abstract namespace when
// `abstract`), else the errno of the attempt. Non-blocking, so a server whose queue is full
// answers EAGAIN rather than holding us.
int TryConnect(const std::string& path, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t offset = abstract ? 1 : 0;
  if (path.size() + offset >= sizeof address.sun_path) return ENAMETOOLONG;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return errno;
  const int error = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::string QuotedDisplayName(const char* display) {
  const std::string_view name = display != nullptr ? display : "";
  std::string shown = "\"";
  for (const char c : name.substr(0, 40)) shown += (c >= 0x20 && c < 0x7F) ? c : '?';
  if (name.size() > 40) shown += "...";
  return shown + "\"";
}

std::string DescribeOpenFailure(const char* display) {
  if (display == nullptr || *display == '\0') return "cannot open the X display: DISPLAY is not set";
  const std::string head = "cannot open the X display " + QuotedDisplayName(display) + ": ";
  // [protocol/][host]:number[.screen] (X(7), "DISPLAY NAMES").
  std::string_view name = display;
  const std::size_t colon = name.rfind(':');
  std::string_view number = colon == std::string_view::npos ? std::string_view() : name.substr(colon + 1);
  if (const std::size_t dot = number.find('.'); dot != std::string_view::npos) {
    if (!AllDigits(number.substr(dot + 1))) number = {};
    number = number.substr(0, dot);
  }
  if (!AllDigits(number)) return head + "not a display name ([host]:number[.screen])";
  std::string_view host = name.substr(0, colon);
  if (const std::size_t slash = host.find('/'); slash != std::string_view::npos) host.remove_prefix(slash + 1);
  if (!host.empty() && host != "unix") {
    return head + "no connection to the X server on " + QuotedDisplayName(std::string(host).c_str()) +
           " could be made";
  }

  const std::string socket = std::string(kSocketPrefix) + std::string(number);
  int error = TryConnect(socket, true);
  if (error != 0) error = TryConnect(socket, false);
  switch (error) {
    case 0:
      return head + "the X server at " + socket +
             " took the connection but would not open the display (not authorised, or no such screen)";
    case ENOENT:
      return head + "no X server there (no socket " + socket + ")";
    case ECONNREFUSED:
      return head + "the connection was refused (no server listens at " + socket + ")";
    case EAGAIN:
      return head + "the X server at " + socket + " takes no more connections";
    default:
      return head + std::strerror(error) + " at " + socket;
  }
}

}  // namespace toolkit
