// The real program when it cannot start as it should: an address-space limit that leaves no
// room for what start-up allocates, a display without the colours the window needs, one that
// is not there or never answers, and standard descriptors closed by whoever started it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/orvane_app.h"
#include "e2e/support/private_display.h"
#include "e2e/support/proc_status.h"
#include "e2e/support/run_tool.h"
#include "e2e/support/temp_dir.h"

namespace e2e {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of `text` (a last line without its newline counts).
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The program under `prlimit --as`, its standard error in `err`. The shell only names the
// file and execs: the process is the program's.
ChildProcess StartLimited(const std::string& display, long limit_kb, const std::filesystem::path& err) {
  SpawnOptions spawn;
  spawn.environment = EnvironmentFor(display);
  const std::string command = "exec prlimit --as=" + std::to_string(limit_kb * 1024) + " -- '" + OrvaneBinary() +
                              "' 2>'" + err.string() + "'";
  return ChildProcess::Spawn({"sh", "-c", command}, spawn);
}

TEST(StartFaults, NoAddressSpaceLimitEndsTheProgramByASignal) {
  PrivateDisplay server;
  ASSERT_TRUE(server.Ok()) << "cannot start a private Xvfb";
  // How much address space a start needs here: the peak of one that showed its window.
  long peak_kb = 0;
  {
    OrvaneApp app;
    ASSERT_TRUE(app.Start({.display = server.Display(), .path_prefix = {}}));
    const auto peak = StatusField(app.Pid(), "VmPeak");
    ASSERT_TRUE(peak);
    peak_kb = std::stol(*peak);
  }
  ASSERT_GT(peak_kb, 1024);

  // Limits from well below that peak to just above it, where each of start-up's allocations
  // in turn is the one that fails; all at once, as they are independent.
  TempDir dir;
  ASSERT_TRUE(dir.Ok());
  struct Run {
    long limit_kb;
    std::filesystem::path err;
    ChildProcess child;
  };
  std::vector<Run> runs;
  for (long limit = peak_kb - 1536; limit <= peak_kb + 96; limit += 48) {
    Run run{limit, dir.Path() / ("err-" + std::to_string(limit)), {}};
    run.child = StartLimited(server.Display(), limit, run.err);
    ASSERT_TRUE(run.child.Started());
    runs.push_back(std::move(run));
  }
  // Long enough for a start that works to have shown its window and run its first ticks.
  std::this_thread::sleep_for(3s);

  int ran = 0, refused = 0, unloaded = 0;
  for (Run& run : runs) {
    SCOPED_TRACE(testing::Message() << "--as " << run.limit_kb << " KiB");
    if (run.child.Running()) {
      ++ran;
      ASSERT_TRUE(run.child.Signal(SIGTERM));
      const auto status = run.child.WaitExit(10s);
      EXPECT_TRUE(ExitedWith(status, 0)) << DescribeStatus(status);
      continue;
    }
    const auto status = run.child.Status();
    ASSERT_TRUE(status);
    EXPECT_FALSE(WIFSIGNALED(*status)) << DescribeStatus(status);
    // Below some limit the dynamic loader cannot map the libraries: none of our code ran.
    if (ExitedWith(status, 127) && ReadFile(run.err).find("error while loading shared libraries") != std::string::npos) {
      ++unloaded;
      continue;
    }
    // A start the limit does not allow: status 1 and one line that says why.
    EXPECT_TRUE(ExitedWith(status, 1)) << DescribeStatus(status);
    const std::vector<std::string> lines = Lines(ReadFile(run.err));
    ASSERT_EQ(lines.size(), 1u) << ReadFile(run.err);
    EXPECT_EQ(lines.front().rfind("orvane: ", 0), 0u) << lines.front();
    ++refused;
  }
  EXPECT_GT(ran, 0) << "no limit let the program start";
  RecordProperty("started", ran);
  RecordProperty("refused", refused);
  RecordProperty("not loaded", unloaded);
}

TEST(StartFaults, ADisplayWithoutTrueColorIsNamedAsSuch) {
  // Xvfb's 8-bit screen: a PseudoColor default, and no visual of 24 bits.
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  SpawnOptions options;
  options.quiet = true;
  options.pass_as_fd3 = fds[1];
  ChildProcess server = ChildProcess::Spawn(
      {"Xvfb", "-displayfd", "3", "-screen", "0", "640x480x8", "-nolisten", "tcp", "-noreset"}, options);
  ::close(fds[1]);
  std::string number;
  for (char c = 0; ::read(fds[0], &c, 1) == 1 && c != '\n';) number += c;
  ::close(fds[0]);
  if (number.empty()) GTEST_SKIP() << "Xvfb offers no 8-bit screen here";
  const std::string display = ":" + number;

  TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const std::filesystem::path err = dir.Path() / "err";
  SpawnOptions spawn;
  spawn.environment = EnvironmentFor(display);
  ChildProcess app =
      ChildProcess::Spawn({"sh", "-c", "exec '" + OrvaneBinary() + "' 2>'" + err.string() + "'"}, spawn);
  const auto status = app.WaitExit(10s);
  EXPECT_TRUE(ExitedWith(status, 1)) << DescribeStatus(status);
  const std::vector<std::string> lines = Lines(ReadFile(err));
  ASSERT_EQ(lines.size(), 1u) << ReadFile(err);
  EXPECT_NE(lines.front().find("TrueColor"), std::string::npos) << lines.front();
  EXPECT_EQ(lines.front().find("DISPLAY"), std::string::npos) << lines.front();
  server.Kill();
}

// The local socket of X display `number`, in the file system and in Linux's abstract namespace.
std::string DisplaySocket(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }

sockaddr_un SocketAddress(const std::string& path, bool abstract, socklen_t& length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t offset = abstract ? 1 : 0;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
  return address;
}

// A display number no server of this machine uses: no socket, no lock file, nothing
// listening in the abstract namespace. High, away from those servers pick for themselves.
int UnusedDisplayNumber() {
  for (int n = 700; n < 1000; ++n) {
    const std::string path = DisplaySocket(n);
    if (std::filesystem::exists(path) || std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
    socklen_t length = 0;
    const sockaddr_un address = SocketAddress(path, true, length);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool taken = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 || errno != ECONNREFUSED;
    ::close(fd);
    if (!taken) return n;
  }
  return -1;
}

// A socket at display `number`'s path, removed at the end: listening (a server that accepts
// connections, and never answers) or not (the connection is refused).
class DisplaySocketFile {
 public:
  DisplaySocketFile(int number, bool listening) : path_(DisplaySocket(number)) {
    ::mkdir("/tmp/.X11-unix", 01777);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t length = 0;
    const sockaddr_un address = SocketAddress(path_, false, length);
    ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
          (!listening || ::listen(fd_, 4) == 0);
  }
  ~DisplaySocketFile() {
    if (accepted_ >= 0) ::close(accepted_);
    if (fd_ >= 0) ::close(fd_);
    ::unlink(path_.c_str());
  }
  DisplaySocketFile(const DisplaySocketFile&) = delete;
  DisplaySocketFile& operator=(const DisplaySocketFile&) = delete;

  bool Ok() const { return ok_; }
  // Takes the next connection and waits for its first bytes: a client waiting for the
  // server's answer to its set-up.
  bool ClientWaiting(std::chrono::milliseconds timeout) {
    pollfd listening{fd_, POLLIN, 0};
    if (::poll(&listening, 1, int(timeout.count())) != 1) return false;
    accepted_ = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    pollfd client{accepted_, POLLIN, 0};
    return accepted_ >= 0 && ::poll(&client, 1, int(timeout.count())) == 1;
  }

 private:
  std::string path_;
  int fd_ = -1;
  int accepted_ = -1;
  bool ok_ = false;
};

// The program with DISPLAY set to `display` (unset when null), its standard error in `err`.
ChildProcess StartOn(const char* display, const std::filesystem::path& err) {
  SpawnOptions spawn;
  spawn.environment = EnvironmentFor(display != nullptr ? display : "");
  if (display == nullptr) spawn.environment.erase(spawn.environment.begin());  // "DISPLAY=" comes first
  return ChildProcess::Spawn({"sh", "-c", "exec '" + OrvaneBinary() + "' 2>'" + err.string() + "'"}, spawn);
}

TEST(StartFaults, AnOpenFailureSaysWhichDisplayAndWhatWentWrong) {
  const int absent = UnusedDisplayNumber();
  ASSERT_GE(absent, 0) << "no unused display number";
  const std::string absent_name = ":" + std::to_string(absent);
  TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const struct {
    const char* name;
    const char* display;  // null: not set
    bool socket_file;     // a socket at the display's path that nothing listens at
    std::vector<std::string> said;
  } cases[] = {
      {"DISPLAY not set", nullptr, false, {"DISPLAY is not set"}},
      {"DISPLAY empty", "", false, {"DISPLAY is not set"}},
      {"no server at the display", absent_name.c_str(), false, {"\"" + absent_name + "\"", "no X server"}},
      {"a socket nobody listens at", absent_name.c_str(), true, {"\"" + absent_name + "\"", "refused"}},
      {"not a display name", "nowhere", false, {"\"nowhere\"", "not a display name"}},
      {"a name with control characters", "\x1b[2J:x", false, {"\"?[2J:x\"", "not a display name"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<DisplaySocketFile> socket;
    if (c.socket_file) {
      socket.emplace(absent, false);
      ASSERT_TRUE(socket->Ok());
    }
    const std::filesystem::path err = dir.Path() / "err";
    ChildProcess app = StartOn(c.display, err);
    const auto status = app.WaitExit(10s);
    EXPECT_TRUE(ExitedWith(status, 1)) << DescribeStatus(status);
    const std::vector<std::string> lines = Lines(ReadFile(err));
    ASSERT_EQ(lines.size(), 1u) << ReadFile(err);
    EXPECT_EQ(lines.front().rfind("orvane: cannot open the X display", 0), 0u) << lines.front();
    for (const std::string& words : c.said) EXPECT_NE(lines.front().find(words), std::string::npos) << lines.front();
    EXPECT_EQ(lines.front().find("is DISPLAY set"), std::string::npos) << lines.front();
  }
}

// A server that accepts the connection and never answers its set-up holds Xlib for ever; a
// termination request must still end the program, with status 1 and a line saying so.
TEST(StartFaults, ATerminationRequestEndsAStartTheDisplayNeverAnswers) {
  TempDir dir;
  ASSERT_TRUE(dir.Ok());
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    const int number = UnusedDisplayNumber();
    ASSERT_GE(number, 0) << "no unused display number";
    DisplaySocketFile silent(number, true);
    ASSERT_TRUE(silent.Ok());
    const std::string name = ":" + std::to_string(number);
    const std::filesystem::path err = dir.Path() / "err";
    ChildProcess app = StartOn(name.c_str(), err);
    ASSERT_TRUE(silent.ClientWaiting(10s)) << "the program did not connect";
    ASSERT_TRUE(app.Running());
    ASSERT_TRUE(app.Signal(signal));
    const auto status = app.WaitExit(10s);
    EXPECT_TRUE(ExitedWith(status, 1)) << DescribeStatus(status);
    const std::vector<std::string> lines = Lines(ReadFile(err));
    ASSERT_EQ(lines.size(), 1u) << ReadFile(err);
    EXPECT_EQ(lines.front(), "orvane: ended while waiting for the X display \"" + name + "\" to answer");
  }
}

// A closed standard descriptor must not be taken by the X connection: the warning about the
// ignored scale would be written into the connection, and the program would wait for an
// answer for ever. With each closed the program shows its window and ends on SIGTERM.
TEST(StartFaults, ClosedStandardDescriptorsDoNotStopTheProgram) {
  for (const char* closed : {"0", "1", "2"}) {
    SCOPED_TRACE(testing::Message() << "descriptor " << closed << " closed");
    OrvaneApp app;
    app.SetLauncher({"sh", "-c", std::string("exec \"$@\" ") + closed + ">&-", "sh"});
    ASSERT_TRUE(app.Start({.display = {}, .path_prefix = {}, .wait_for_frame = true,
                           .more_environment = {"ORVANE_SCALE=9"}}));
    ASSERT_TRUE(app.Process().Signal(SIGTERM));
    const auto status = app.WaitExit(10s);
    EXPECT_TRUE(ExitedWith(status, 0)) << DescribeStatus(status);
  }
}

}  // namespace
}  // namespace e2e
