#pragma once
// $BROWSER as desktops read it: a colon-separated list of commands, tried in order; the first
// whose program can be run is used. In a command "%s" stands for the address and "%%" for a
// percent sign; without a "%s" the address follows as the last argument. The command is cut
// into words at blanks and tabs, and nothing else is interpreted: there is no shell. Only a
// word enclosed in a pair of quotes with a "%s" inside ('browser "%s"', written for a shell)
// loses those quotes, so the address arrives without them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::posix {

// The program named `name` as a path that can be run: `name` itself when it holds a slash
// (and is an executable file), else the first executable file of that name in the
// directories of `path` (an empty entry is the working directory, as for execvp).
std::optional<std::string> FindProgram(const std::string& name, std::string_view path);

// The argument vector (argv[0] the program's path) of each usable command of `browser` for
// `url`, in the list's order; empty when none is usable. A command whose program word holds
// "%s" is not usable: the address must never choose the program.
std::vector<std::vector<std::string>> BrowserCommands(std::string_view browser, const std::string& url,
                                                      std::string_view path);

}  // namespace platform::posix
