#pragma once
// ShellExecuteA and the browser object, handed to the desktop's opener.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/services.h"

namespace platform::spawn {

// The classic call's error results (all 32 or below; success is above 32).
inline constexpr std::intptr_t SE_ERR_FNF = 2;  // no opener to be found
inline constexpr std::intptr_t SE_ERR_ACCESSDENIED = 5;
inline constexpr std::intptr_t SE_ERR_OOM = 8;
inline constexpr std::intptr_t SE_ERR_NOASSOC = 31;  // nothing to open it with
inline constexpr std::intptr_t kShellExecuteSuccess = 42;

// A target that may be handed to an opener: not empty, no NUL (it could not pass whole as
// one argument), and not starting with '-', which the opener or browser would read as one
// of its options instead of something to open.
bool IsOpenableTarget(const std::string& target);

// Opens `file` with xdg-open for the operation "open" (or none). Parameters and the show
// command have no meaning for a document the desktop opens and are not passed; `directory`
// becomes the opener's working directory. Does not wait for the opener, so its own failure
// (nothing registered for mailto:, say) goes unnoticed, as the classic call's would.
std::intptr_t ShellOpen(const std::string& operation, const std::string& file,
                        const std::string* directory);

// A browser window per Navigate: the first usable command of $BROWSER (browser_command.h),
// else xdg-open. The desktop's browser cannot be started hidden, so Visible is
// only remembered.
class OpenerBrowser : public Browser {
 public:
  void SetVisible(bool visible) override { visible_ = visible; }
  void Navigate(const std::string& url) override;
  bool visible() const { return visible_; }

 private:
  bool visible_ = false;
};

}  // namespace platform::spawn
