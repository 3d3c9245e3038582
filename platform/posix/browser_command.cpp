#include "platform/posix/browser_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace platform::posix {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::string_view> Split(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// One word with "%s" replaced by the address and "%%" by "%"; any other "%" stays.
std::string Expand(std::string_view word, const std::string& url, bool& used_url) {
  std::string out;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] == '%' && i + 1 < word.size() && (word[i + 1] == 's' || word[i + 1] == '%')) {
      if (word[i + 1] == 's') {
        out += url;
        used_url = true;
      } else {
        out += '%';
      }
      ++i;
    } else {
      out += word[i];
    }
  }
  return out;
}

// An argument word: as Expand, except that a word whose quotes (a pair of the same kind at its
// two ends) enclose a "%s" loses them. Such values are written for a shell ('browser "%s"'),
// and the address must arrive as the shell would have passed it; there is still no shell, so
// no other quote means anything.
std::string ExpandArgument(std::string_view word, const std::string& url, bool& used_url) {
  if (word.size() >= 2 && (word.front() == '"' || word.front() == '\'') && word.back() == word.front()) {
    bool inside_used = false;
    std::string inside = Expand(word.substr(1, word.size() - 2), url, inside_used);
    if (inside_used) {
      used_url = true;
      return inside;
    }
  }
  return Expand(word, url, used_url);
}

}  // namespace

std::optional<std::string> FindProgram(const std::string& name, std::string_view path) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    if (IsExecutableFile(name)) return name;
    return std::nullopt;
  }
  for (std::string_view directory : Split(path, ":")) {
    const std::string candidate = (directory.empty() ? std::string(".") : std::string(directory)) + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

std::vector<std::vector<std::string>> BrowserCommands(std::string_view browser, const std::string& url,
                                                      std::string_view path) {
  std::vector<std::vector<std::string>> commands;
  for (std::string_view entry : Split(browser, ":")) {
    std::vector<std::string_view> words;
    for (std::string_view word : Split(entry, " \t")) {
      if (!word.empty()) words.push_back(word);
    }
    if (words.empty() || words.front().find("%s") != std::string_view::npos) continue;
    bool unused = false;
    const std::optional<std::string> program = FindProgram(Expand(words.front(), url, unused), path);
    if (!program) continue;
    std::vector<std::string> argv{*program};
    bool used_url = false;
    for (std::size_t i = 1; i < words.size(); ++i) argv.push_back(ExpandArgument(words[i], url, used_url));
    if (!used_url) argv.push_back(url);
    commands.push_back(std::move(argv));
  }
  return commands;
}

}  // namespace platform::posix
