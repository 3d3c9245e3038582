// $BROWSER read by the desktop convention: a list of commands, the first that can run wins,
// "%s" placed where it stands, words cut without a shell.
#include "platform/posix/browser_command.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace platform::posix {
namespace {

namespace fs = std::filesystem;
using Argv = std::vector<std::string>;

// Checks how a browser setting becomes argument lists and how a program name becomes a path,
// against a temporary tree of dummy programs. The fixture builds that tree and a two-directory
// search path before each test and deletes the tree afterwards. The tests pass the search path in
// explicitly, so the expected results don't depend on which browsers the machine has installed.
class BrowserCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orvane-browser-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so the string must be writable and holds the
    // real directory name only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "bin");
    fs::create_directories(dir_ / "more");
    // A directory normally carries execute permission too, so this entry catches a lookup that
    // tests the permission alone.
    fs::create_directories(dir_ / "bin" / "directory");
    Make("bin/alpha", fs::perms::owner_all);
    Make("more/beta", fs::perms::owner_all);
    Make("bin/beta", fs::perms::owner_all);  // the earlier PATH entry wins
    Make("bin/plain", fs::perms::owner_read | fs::perms::owner_write);  // not executable
    path_ = (dir_ / "bin").string() + ":" + (dir_ / "more").string();
  }
  void TearDown() override {
    // The error_code overload reports a failed removal here instead of throwing, so leftover files
    // don't fail a test.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  void Make(const std::string& name, fs::perms perms) {
    std::ofstream(dir_ / name) << "#!/bin/sh\n";
    // The temporary stream above is closed by the end of its statement, so the text is written
    // before the mode changes. Setting the mode explicitly keeps the umask from deciding which
    // programs are executable.
    fs::permissions(dir_ / name, perms);
  }
  std::string In(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
  std::string path_;
};

TEST_F(BrowserCommandTest, TheFirstUsableCommandOpensTheAddress) {
  // The space, semicolon, ampersand and "%41" must all come through unchanged within one argument;
  // splitting or expanding the words after the address is put in would show up here.
  const std::string url = "https://pay.example.net/a b;c?x=1&y=%41";
  const std::string alpha = In("bin/alpha");
  const struct {
    const char* name;
    std::string browser;
    Argv first;  // empty: no usable command
  } cases[] = {
      {"one program name", "alpha", {alpha, url}},
      {"a list: the first that exists", "no-such-browser:alpha:beta", {alpha, url}},
      {"a program that is not executable is passed over", "plain:beta", {In("bin/beta"), url}},
      {"a directory is no program", "directory:alpha", {alpha, url}},
      {"%s where it stands", "alpha %s --new-window", {alpha, url, "--new-window"}},
      {"%s inside a word", "alpha --url=%s", {alpha, "--url=" + url}},
      {"%s twice", "alpha %s %s", {alpha, url, url}},
      {"%% is a percent sign, the address still appended", "alpha 100%% %d", {alpha, "100%", "%d", url}},
      {"blanks and tabs between words", "  alpha \t -x  ", {alpha, "-x", url}},
      {"quotes mean nothing", "alpha \"a b\"", {alpha, "\"a", "b\"", url}},
      {"quotes around a %s are taken off", "alpha \"%s\"", {alpha, url}},
      {"single quotes too", "alpha '%s' -x", {alpha, url, "-x"}},
      {"quotes around a word with a %s inside", "alpha \"--url=%s\"", {alpha, "--url=" + url}},
      {"quotes inside a word stay", "alpha --url=\"%s\"", {alpha, "--url=\"" + url + "\""}},
      {"quotes of two kinds stay", "alpha \"%s'", {alpha, "\"" + url + "'"}},
      {"quotes around no %s stay", "alpha \"-x\" '%%s'", {alpha, "\"-x\"", "'%s'", url}},
      {"an executable path", In("more/beta") + " %s", {In("more/beta"), url}},
      {"a path that does not exist", In("bin/gamma") + ":alpha", {alpha, url}},
      {"the address never chooses the program", "%s:alpha", {alpha, url}},
      {"shell syntax is a word like any other", "alpha;touch $HOME/x", {}},
      {"nothing usable", "no-such-browser:plain", {}},
      {"empty entries", "::", {}},
      {"blank", "   ", {}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto commands = BrowserCommands(c.browser, url, path_);
    if (c.first.empty()) {
      // The message is evaluated only when the check fails, and then the list has a first command
      // to print.
      EXPECT_TRUE(commands.empty()) << commands.front().front();
    } else {
      // Ends the test here on an empty list, since front() below needs an element.
      ASSERT_FALSE(commands.empty());
      EXPECT_EQ(commands.front(), c.first);
    }
  }
}

TEST_F(BrowserCommandTest, EveryUsableCommandIsOfferedInTheListsOrder) {
  // "beta %s" takes the address at its marker, "missing" drops out, and "alpha" has no marker so
  // the address is appended: two commands of the same shape remain.
  const auto commands = BrowserCommands("beta %s:missing:alpha", "http://example.com/", path_);
  const std::vector<Argv> expected = {{In("bin/beta"), "http://example.com/"},
                                      {In("bin/alpha"), "http://example.com/"}};
  EXPECT_EQ(commands, expected);
}

TEST_F(BrowserCommandTest, ProgramsAreFoundAsExecvpWouldFindThem) {
  const fs::path before = fs::current_path();
  // The working directory now holds beta but not alpha. That is why an empty path entry finds
  // "./beta" ahead of the copy in bin, while an empty path finds no alpha.
  fs::current_path(dir_ / "more");
  const struct {
    const char* name;
    std::string program, path;
    std::optional<std::string> found;
  } cases[] = {
      {"earliest directory", "beta", path_, In("bin/beta")},
      {"later directory", "beta", (dir_ / "nowhere").string() + ":" + (dir_ / "more").string(), In("more/beta")},
      {"an empty entry is the working directory", "beta", ":" + (dir_ / "bin").string(), "./beta"},
      {"not on the path", "beta", (dir_ / "bin" / "directory").string(), std::nullopt},
      {"an empty path is the working directory alone", "alpha", "", std::nullopt},
      {"a relative path with a slash", "./beta", "", "./beta"},
      {"an empty name", "", path_, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindProgram(c.program, c.path), c.found);
  }
  // The working directory belongs to the whole process, so it is put back before TearDown deletes
  // the tree it points into.
  fs::current_path(before);
}

}  // namespace
}  // namespace platform::posix
