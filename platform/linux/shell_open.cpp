#include "platform/linux/shell_open.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/posix/browser_command.h"
#include "platform/linux/detached_spawn.h"

namespace platform::spawn {
namespace {

constexpr const char* kOpener = "xdg-open";

std::intptr_t ResultOf(int spawn_error) {
  switch (spawn_error) {
    case 0:
      return kShellExecuteSuccess;
    case ENOENT:
    case ENOTDIR:
      return SE_ERR_FNF;
    case EACCES:
    case EPERM:
      return SE_ERR_ACCESSDENIED;
    case ENOMEM:
    case EAGAIN:
      return SE_ERR_OOM;
    default:
      return SE_ERR_NOASSOC;
  }
}

// Verbs are compared without regard to case, as the classic shell does.
bool IsOpenVerb(const std::string& operation) {
  if (operation.empty()) return true;
  constexpr std::string_view kOpen = "open";
  if (operation.size() != kOpen.size()) return false;
  for (std::size_t i = 0; i < kOpen.size(); ++i) {
    const char c = operation[i];
    if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != kOpen[i]) return false;
  }
  return true;
}

}  // namespace

bool IsOpenableTarget(const std::string& target) {
  return !target.empty() && target.find('\0') == std::string::npos && target.front() != '-';
}

std::intptr_t ShellOpen(const std::string& operation, const std::string& file,
                        const std::string* directory) {
  if (!IsOpenVerb(operation)) return SE_ERR_NOASSOC;
  if (!IsOpenableTarget(file)) return SE_ERR_FNF;
  const std::string where = directory != nullptr ? *directory : std::string();
  if (where.find('\0') != std::string::npos) return SE_ERR_FNF;
  return ResultOf(SpawnDetached(kOpener, {file}, where));
}

void OpenerBrowser::Navigate(const std::string& url) {
  if (!IsOpenableTarget(url)) return;
  if (const char* browser = std::getenv("BROWSER"); browser != nullptr) {
    const char* path = std::getenv("PATH");
    // Without PATH the search goes where execvp's would.
    for (const auto& argv : posix::BrowserCommands(browser, url, path != nullptr ? path : "/bin:/usr/bin")) {
      // One that cannot be started after all gives way to the next.
      if (SpawnDetached(argv.front(), {argv.begin() + 1, argv.end()}) == 0) return;
    }
  }
  SpawnDetached(kOpener, {url});  // an opener that cannot be started shows nothing
}

}  // namespace platform::spawn
