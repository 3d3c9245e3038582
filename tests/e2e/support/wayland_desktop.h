#pragma once
// A Wayland desktop of the test's own: weston with its X11 backend, mutter nested (GNOME on
// Wayland), kwin_wayland nested (Plasma on Wayland) or sway with its X11 backend, in a private Xvfb (which gives it a
// real seat: the Xvfb's pointer is the compositor's pointer), and XWayland for X clients.
//
// XWayland takes the first free display number and weston launches it lazily, so the whole
// set-up lives in a mount namespace with a private /tmp (the X sockets and lock files) and a
// network namespace (the abstract X sockets) that the test process enters itself; every
// process it starts from then on is inside, and nothing is shared with the display the test
// command started. Stop ends every process of the namespace by its id and goes back.
//
// Weston's X11 backend moves its pointer by the Xvfb pointer's travel, not to its position;
// both stop at the screen's edges, so a trip to two opposite corners brings them together.
// Nested mutter and nested kwin_wayland fill the Xvfb's screen with one window at its origin,
// so the two agree; so does sway's one output, the size of weston's.
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/support/child_process.h"
#include "e2e/support/display_keeper.h"
#include "e2e/support/private_display.h"
#include "e2e/support/wait.h"
#include "e2e/support/x_session.h"

namespace e2e {

enum class Compositor { kWeston, kMutter, kKwin, kSway };

class WaylandDesktop {
 public:
  // Weston's output fills the private Xvfb's whole screen, so the screen's edges are its own.
  static constexpr int kWidth = 1024, kHeight = 768;
  // The nested compositors' output (mutter's dummy one, kwin_wayland's window), the size of
  // the Xvfb's screen under it.
  static constexpr int kNestedWidth = 1280, kNestedHeight = 1024;

  explicit WaylandDesktop(Compositor compositor = Compositor::kWeston) : compositor_(compositor) {}
  WaylandDesktop(const WaylandDesktop&) = delete;
  WaylandDesktop& operator=(const WaylandDesktop&) = delete;
  ~WaylandDesktop() { Stop(); }

  // Sets it all up. On failure `refused` says whether the machine does not allow or provide
  // it (the caller skips) rather than that it went wrong.
  testing::AssertionResult Start(bool& refused) {
    refused = true;
    for (const char* tool : {Program(), "Xwayland", "Xvfb", "xdotool", "xwd", "xprop", "xwininfo"}) {
      if (ChildProcess::FindOnPath(tool, PathOfOurs()).empty()) {
        return testing::AssertionFailure() << tool << " is not installed";
      }
    }
    if (testing::AssertionResult entered = EnterNamespaces(); !entered) return entered;
    refused = false;

    if (::mkdir("/tmp/.X11-unix", 01777) != 0 || ::chmod("/tmp/.X11-unix", 01777) != 0) {
      return testing::AssertionFailure() << "cannot make /tmp/.X11-unix: " << std::strerror(errno);
    }
    if (compositor_ == Compositor::kMutter &&
        ChildProcess::FindOnPath("dbus-run-session", PathOfOurs()).empty()) {
      refused = true;
      return testing::AssertionFailure() << "dbus-run-session is not installed";
    }
    BringLoopbackUp();
    if (compositor_ == Compositor::kMutter || compositor_ == Compositor::kKwin) {
      outer_.emplace(std::to_string(kNestedWidth) + "x" + std::to_string(kNestedHeight) + "x24");
    } else {
      outer_.emplace();
    }
    if (!outer_->Ok()) return testing::AssertionFailure() << "the private Xvfb did not start";
    outer_x_.emplace(outer_->Display());

    if (::mkdir(kRuntimeDir, 0700) != 0) {
      return testing::AssertionFailure() << "cannot make " << kRuntimeDir << ": " << std::strerror(errno);
    }
    if (compositor_ == Compositor::kMutter) return StartMutter();
    if (compositor_ == Compositor::kKwin) return StartKwin(refused);
    if (compositor_ == Compositor::kSway) return StartSway(refused);
    SpawnOptions options;
    options.quiet = true;
    options.environment = {"DISPLAY=" + outer_->Display(), "XDG_RUNTIME_DIR=" + std::string(kRuntimeDir),
                           "PATH=" + PathOfOurs(), "HOME=/tmp"};
    compositor_process_ = ChildProcess::Spawn({"weston", "--backend=x11-backend.so", "--use-pixman", "--xwayland",
                                   "--socket=" + std::string(kSocket), "--width=" + std::to_string(kWidth),
                                   "--height=" + std::to_string(kHeight), "--log=" + std::string(kLog)},
                                  options);
    if (!compositor_process_.Started()) return testing::AssertionFailure() << "cannot start weston";
    const bool listening = PollUntil(
        [&] {
          if (!compositor_process_.Running()) return true;
          xwayland_ = XWaylandDisplayFromLog();
          return !xwayland_.empty();
        },
        20s, 50ms);
    if (!listening || xwayland_.empty()) {
      return testing::AssertionFailure() << "weston did not offer an X display: "
                                         << DescribeStatus(compositor_process_.Status()) << "\n" << Log();
    }
    // XWayland starts with its first client and ends with its last (weston runs it with
    // -terminate); a client that stays keeps it, and the pointer it knows, for the whole test.
    xwayland_keeper_.emplace(xwayland_);
    if (!xwayland_keeper_->Connected()) {
      return testing::AssertionFailure() << "XWayland on " << xwayland_ << " took no client\n" << Log();
    }
    inner_x_.emplace(xwayland_);

    // Weston's window on the Xvfb is given the input focus, without which its pointer and keys
    // need not reach weston. (xdotool's search passes over that window, so it is picked from
    // the root's children.)
    std::string weston_window;
    PollUntil(
        [&] {
          weston_window = ChildNamed(outer_x_->Run({"xwininfo", "-root", "-children"}, true).out,
                                     "\"Weston Compositor");
          return !weston_window.empty();
        },
        10s, 50ms);
    if (weston_window.empty()) {
      return testing::AssertionFailure() << "weston's window is not on the Xvfb:\n"
                                         << outer_x_->Run({"xwininfo", "-root", "-tree"}).out << Log();
    }
    if (!outer_x_->Run({"xdotool", "windowfocus", "--sync", weston_window}).Ok()) {
      return testing::AssertionFailure() << "weston's window does not take the focus";
    }
    if (!outer_x_->MovePointer(kWidth - 1, kHeight - 1) || !outer_x_->MovePointer(0, 0)) {
      return testing::AssertionFailure() << "the Xvfb's pointer does not move";
    }
    return testing::AssertionSuccess();
  }

  const std::string& XWayland() const { return xwayland_; }
  std::string WaylandDisplay() const { return wayland_display_; }
  const XSession& Outer() const { return *outer_x_; }
  const XSession& Inner() const { return *inner_x_; }

  // The environment of a program of the desktop's session, on XWayland.
  std::vector<std::string> SessionEnvironment() const {
    std::vector<std::string> env;
    for (const std::string& e : EnvironmentFor(xwayland_)) {
      if (e.rfind("XDG_RUNTIME_DIR=", 0) != 0) env.push_back(e);
    }
    env.push_back("WAYLAND_DISPLAY=" + std::string(kSocket));
    env.push_back("XDG_RUNTIME_DIR=" + std::string(kRuntimeDir));
    return env;
  }

  std::string Log() const {
    if (compositor_ != Compositor::kWeston) return std::string("(") + Program() + "'s output is not kept)";
    std::ifstream in(kLog);
    std::ostringstream text;
    text << in.rdbuf();
    return "weston's log:\n" + text.str();
  }

  // Ends every process started inside, by its id, and takes the test process back out.
  void Stop() {
    if (mount_ns_ < 0) return;
    // Weston's own children end with it and come to the test process (a subreaper) to be
    // reaped; which they are is known only while they still run.
    std::vector<pid_t> inside = ProcessesInside();
    if (compositor_process_.Running()) {
      compositor_process_.Signal(SIGTERM);
      if (!compositor_process_.WaitExit(5s)) compositor_process_.Kill();
    }
    inner_x_.reset();
    xwayland_keeper_.reset();
    outer_x_.reset();
    outer_.reset();
    KillTheRestInside(inside);
    if (saved_xauthority_) {
      if (saved_xauthority_->empty()) {
        ::unsetenv("XAUTHORITY");
      } else {
        ::setenv("XAUTHORITY", saved_xauthority_->c_str(), 1);
      }
      saved_xauthority_.reset();
    }
    if (::setns(mount_ns_, CLONE_NEWNS) != 0 || ::setns(net_ns_, CLONE_NEWNET) != 0) {
      ADD_FAILURE() << "cannot go back to the test's own namespaces: " << std::strerror(errno);
    }
    // Entering a mount namespace moves to its root directory.
    if (cwd_ >= 0 && ::fchdir(cwd_) != 0) ADD_FAILURE() << "cannot go back to the working directory";
    for (int* fd : {&mount_ns_, &net_ns_, &cwd_}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

 private:
  static constexpr const char* kRuntimeDir = "/tmp/wayland-runtime";
  static constexpr const char* kSocket = "wayland-orvane-test";
  static constexpr const char* kLog = "/tmp/weston.log";

  // The nested compositor's X window manager up on its XWayland, a client kept there (which
  // holds XWayland and the pointer it knows for the whole test), and the pointer at the origin.
  testing::AssertionResult AwaitWindowManager() {
    inner_x_.emplace(xwayland_);
    if (!PollUntil([&] { return !compositor_process_.Running() || inner_x_->HasWindowManager(); }, 60s, 100ms) ||
        !compositor_process_.Running()) {
      return testing::AssertionFailure() << Program() << "'s window manager did not come up on " << xwayland_
                                         << ": " << DescribeStatus(compositor_process_.Status());
    }
    xwayland_keeper_.emplace(xwayland_);
    if (!xwayland_keeper_->Connected()) {
      return testing::AssertionFailure() << "XWayland on " << xwayland_ << " took no client";
    }
    if (!outer_x_->MovePointer(0, 0)) return testing::AssertionFailure() << "the Xvfb's pointer does not move";
    return testing::AssertionSuccess();
  }

  // Mutter starts its XWayland at once, on a display number of its choosing, readable only
  // with the key it leaves in the runtime directory; every X client of the test, its own
  // tools among them, takes that key from the test process's XAUTHORITY.
  testing::AssertionResult StartMutter() {
    SpawnOptions options;
    options.quiet = true;
    options.environment = {"DISPLAY=" + outer_->Display(), "XDG_RUNTIME_DIR=" + std::string(kRuntimeDir),
                           "PATH=" + PathOfOurs(), "HOME=/tmp",
                           "MUTTER_DEBUG_DUMMY_MODE_SPECS=" + std::to_string(kNestedWidth) + "x" +
                               std::to_string(kNestedHeight)};
    compositor_process_ = ChildProcess::Spawn({"dbus-run-session", "--", "mutter", "--wayland", "--nested",
                                   "--wayland-display=" + std::string(kSocket)},
                                  options);
    if (!compositor_process_.Started()) return testing::AssertionFailure() << "cannot start mutter";
    std::string key;
    const std::string outer_socket = "X" + outer_->Display().substr(1);
    // It starts in 8 to 35 s here, longer on a loaded machine.
    const bool offered = PollUntil(
        [&] {
          if (!compositor_process_.Running()) return true;
          key = FileStartingWith(kRuntimeDir, ".mutter-Xwaylandauth.");
          xwayland_ = LowestDisplayBut(outer_socket);
          return !key.empty() && !xwayland_.empty();
        },
        90s, 100ms);
    if (!offered || key.empty() || xwayland_.empty()) {
      return testing::AssertionFailure() << "mutter did not offer an X display: " << DescribeStatus(compositor_process_.Status());
    }
    const char* old = std::getenv("XAUTHORITY");
    saved_xauthority_ = old != nullptr ? old : "";
    ::setenv("XAUTHORITY", key.c_str(), 1);
    return AwaitWindowManager();
  }

  // kwin_wayland carries a file capability (to raise its own limits), and the kernel refuses to
  // exec such a file for root where that capability is not allowed (a container): a copy of
  // the binary, which carries none, runs. It starts its XWayland at once, with no key, on the
  // lowest free display, within a second here. Its screen locker, with no login manager to
  // unlock it, would cover the screen and take all input: it is turned off.
  testing::AssertionResult StartKwin(bool& refused) {
    const std::string installed = ChildProcess::FindOnPath("kwin_wayland", PathOfOurs());
    const std::string copy = "/tmp/kwin/kwin_wayland";
    std::error_code ec;
    std::filesystem::create_directories("/tmp/kwin", ec);
    if (ec || !std::filesystem::copy_file(installed, copy, ec)) {
      refused = true;
      return testing::AssertionFailure() << "cannot copy " << installed << ": " << ec.message();
    }
    SpawnOptions options;
    options.quiet = true;
    options.environment = {"DISPLAY=" + outer_->Display(), "XDG_RUNTIME_DIR=" + std::string(kRuntimeDir),
                           "PATH=" + PathOfOurs(), "HOME=/tmp"};
    int error = 0;
    compositor_process_ = ChildProcess::Spawn(
        {copy, "--x11-display", outer_->Display(), "--xwayland", "--socket", kSocket, "--width",
         std::to_string(kNestedWidth), "--height", std::to_string(kNestedHeight), "--no-lockscreen",
         "--no-global-shortcuts", "--no-kactivities"},
        options, &error);
    if (!compositor_process_.Started()) {
      refused = true;
      return testing::AssertionFailure() << "cannot start kwin_wayland: " << std::strerror(error);
    }
    const std::string outer_socket = "X" + outer_->Display().substr(1);
    const bool offered = PollUntil(
        [&] {
          if (!compositor_process_.Running()) return true;
          xwayland_ = LowestDisplayBut(outer_socket);
          return !xwayland_.empty();
        },
        60s, 100ms);
    if (!offered || xwayland_.empty()) {
      // It runs on the machine's OpenGL or none; one that ends at once cannot run here.
      refused = !compositor_process_.Running();
      return testing::AssertionFailure() << "kwin_wayland did not offer an X display: "
                                         << DescribeStatus(compositor_process_.Status());
    }
    return AwaitWindowManager();
  }

  // sway refuses to run as root, so it runs as nobody, its runtime directory and the Xvfb
  // opened to that user; its XWayland, started at once ("xwayland force"), lets in only its own
  // user until told to take root's clients (the test's and the program) too. It names its
  // Wayland socket itself.
  testing::AssertionResult StartSway(bool& refused) {
    constexpr uid_t kNobody = 65534;
    constexpr const char* kConfig = "/tmp/sway.config";
    if (ChildProcess::FindOnPath("setpriv", PathOfOurs()).empty() ||
        ChildProcess::FindOnPath("xhost", PathOfOurs()).empty()) {
      refused = true;
      return testing::AssertionFailure() << "setpriv or xhost is not installed";
    }
    const std::vector<std::string> as_nobody{"setpriv", "--reuid=" + std::to_string(kNobody),
                                             "--regid=" + std::to_string(kNobody), "--clear-groups", "--"};
    if (::chown(kRuntimeDir, kNobody, kNobody) != 0) {
      return testing::AssertionFailure() << "cannot give " << kRuntimeDir << " to nobody: " << std::strerror(errno);
    }
    std::ofstream(kConfig) << "xwayland force\n";
    if (!outer_x_->Run({"xhost", "+si:localuser:nobody"}, true).Ok()) {
      return testing::AssertionFailure() << "the Xvfb does not let nobody in";
    }
    SpawnOptions options;
    options.quiet = true;
    options.environment = {"DISPLAY=" + outer_->Display(), "XDG_RUNTIME_DIR=" + std::string(kRuntimeDir),
                           "PATH=" + PathOfOurs(), "HOME=/tmp", "WLR_BACKENDS=x11", "WLR_RENDERER=pixman"};
    std::vector<std::string> argv = as_nobody;
    argv.insert(argv.end(), {"sway", "-c", kConfig});
    int error = 0;
    compositor_process_ = ChildProcess::Spawn(argv, options, &error);
    if (!compositor_process_.Started()) {
      refused = true;
      return testing::AssertionFailure() << "cannot start sway: " << std::strerror(error);
    }
    const std::string outer_socket = "X" + outer_->Display().substr(1);
    SpawnOptions as_client = options;
    bool open = false;
    PollUntil(
        [&] {
          if (!compositor_process_.Running()) return true;
          xwayland_ = LowestDisplayBut(outer_socket);
          if (xwayland_.empty()) return false;
          as_client.environment[0] = "DISPLAY=" + xwayland_;
          std::vector<std::string> allow = as_nobody;
          allow.insert(allow.end(), {"xhost", "+si:localuser:root"});
          ChildProcess xhost = ChildProcess::Spawn(allow, as_client);
          open = ExitedWith(xhost.WaitExit(5s), 0);
          return open;
        },
        30s, 100ms);
    if (!open) {
      refused = !compositor_process_.Running();
      return testing::AssertionFailure() << "sway did not offer an X display: "
                                         << DescribeStatus(compositor_process_.Status());
    }
    wayland_display_ = FileStartingWith(kRuntimeDir, "wayland-");
    wayland_display_ = wayland_display_.substr(wayland_display_.rfind('/') + 1);
    if (const auto lock = wayland_display_.find(".lock"); lock != std::string::npos) wayland_display_.erase(lock);
    return AwaitWindowManager();
  }

 public:
  // Gives the nested compositor's window on the Xvfb the input focus.
  testing::AssertionResult FocusCompositor() const {
    // sway's output window has no name, and is the root's only child.
    const std::string title = compositor_ == Compositor::kKwin   ? "\"KDE Wayland Compositor"
                              : compositor_ == Compositor::kSway ? "(has no name): ()"
                                                                 : "\"mutter\"";
    std::string window;
    PollUntil(
        [&] {
          window = ChildNamed(outer_x_->Run({"xwininfo", "-root", "-children"}, true).out, title);
          return !window.empty();
        },
        10s, 50ms);
    if (window.empty()) return testing::AssertionFailure() << Program() << "'s window is not on the Xvfb";
    if (!outer_x_->Run({"xdotool", "windowfocus", "--sync", window}).Ok()) {
      return testing::AssertionFailure() << Program() << "'s window does not take the focus";
    }
    return testing::AssertionSuccess();
  }

 private:

  const char* Program() const {
    switch (compositor_) {
      case Compositor::kMutter: return "mutter";
      case Compositor::kKwin: return "kwin_wayland";
      case Compositor::kSway: return "sway";
      case Compositor::kWeston: break;
    }
    return "weston";
  }

  static std::string FileStartingWith(const std::string& dir, const std::string& prefix) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) == 0) return entry.path().string();
    }
    return {};
  }

  // The lowest X display of the private /tmp but the Xvfb's: mutter takes two numbers and
  // serves X clients on the first; kwin_wayland takes one.
  static std::string LowestDisplayBut(const std::string& taken) {
    int lowest = -1;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp/.X11-unix", ec)) {
      const std::string name = entry.path().filename().string();
      if (name == taken || name.size() < 2 || name[0] != 'X' ||
          name.find_first_not_of("0123456789", 1) != std::string::npos) {
        continue;
      }
      const int n = std::stoi(name.substr(1));
      if (lowest < 0 || n < lowest) lowest = n;
    }
    return lowest < 0 ? std::string() : ":" + std::to_string(lowest);
  }

  static std::string PathOfOurs() {
    const char* path = std::getenv("PATH");
    return path != nullptr ? path : "/usr/bin:/bin";
  }

  testing::AssertionResult EnterNamespaces() {
    mount_ns_ = ::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
    net_ns_ = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    cwd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (mount_ns_ < 0 || net_ns_ < 0) {
      const int error = errno;
      Forget();
      return testing::AssertionFailure() << "the namespaces cannot be opened: " << std::strerror(error);
    }
    if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) {
      const int error = errno;
      Forget();
      return testing::AssertionFailure() << "private mount and network namespaces are refused: "
                                         << std::strerror(error);
    }
    // The source and build trees may themselves lie under /tmp (a clone made there): held
    // open now, they are laid back at their paths once the private /tmp hides them.
    std::vector<std::pair<std::string, int>> carried;
    for (const char* dir : {ORVANE_SOURCE_DIR, ORVANE_BINARY_DIR}) {
      const std::string path = std::filesystem::weakly_canonical(dir).string();
      if (path.rfind("/tmp/", 0) == 0) carried.emplace_back(path, ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    // Private first: a tmpfs laid over /tmp must not spread back to the machine's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0) {
      const int error = errno;
      for (const auto& [path, fd] : carried) ::close(fd);
      Stop();
      return testing::AssertionFailure() << "a private /tmp is refused: " << std::strerror(error);
    }
    for (const auto& [path, fd] : carried) {
      std::error_code ec;
      std::filesystem::create_directories(path, ec);
      const std::string held = "/proc/self/fd/" + std::to_string(fd);
      const bool laid = fd >= 0 && ::mount(held.c_str(), path.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0;
      const int error = errno;
      if (fd >= 0) ::close(fd);
      if (!laid) {
        Stop();
        return testing::AssertionFailure() << "cannot lay " << path << " into the private /tmp: " << std::strerror(error);
      }
    }
    inside_ = Namespace("self");
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    return testing::AssertionSuccess();
  }

  void Forget() {
    for (int* fd : {&mount_ns_, &net_ns_, &cwd_}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

  // A new network namespace has only the loopback interface, and it is down.
  static void BringLoopbackUp() {
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (::ioctl(s, SIOCGIFFLAGS, &request) == 0) {
      request.ifr_flags = short(request.ifr_flags | IFF_UP);
      ::ioctl(s, SIOCSIFFLAGS, &request);
    }
    ::close(s);
  }

  static std::string Namespace(const std::string& pid) {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/" + pid + "/ns/mnt", ec).string();
  }

  // Every process of the private namespace but the test's own.
  std::vector<pid_t> ProcessesInside() const {
    std::vector<pid_t> pids;
    if (inside_.empty()) return pids;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
      const std::string name = entry.path().filename().string();
      if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
      const pid_t pid = pid_t(std::stol(name));
      // A process that has ended (a zombie among them) no longer names its namespace.
      if (pid != ::getpid() && Namespace(name) == inside_) pids.push_back(pid);
    }
    return pids;
  }

  // What weston started and left (XWayland, its shell helpers) goes with the namespace; the
  // test process took them in as a subreaper, so it reaps them too.
  void KillTheRestInside(std::vector<pid_t> seen) {
    if (inside_.empty()) return;
    for (int round = 0; round < 50; ++round) {
      const std::vector<pid_t> left = ProcessesInside();
      if (left.empty()) break;
      for (const pid_t pid : left) ::kill(pid, round == 0 ? SIGTERM : SIGKILL);
      seen.insert(seen.end(), left.begin(), left.end());
      std::this_thread::sleep_for(100ms);
    }
    // Each has ended by now; one that is not the test's child is not for it to reap.
    for (const pid_t pid : seen) {
      PollUntil([&] { return ::waitpid(pid, nullptr, WNOHANG) != 0; }, 1s, 5ms);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }

  // The id of the child whose line of xwininfo's listing holds `name`.
  static std::string ChildNamed(const std::string& listing, const std::string& name) {
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
      const auto id = line.find("0x");
      if (id != std::string::npos && line.find(name) != std::string::npos) {
        return line.substr(id, line.find(' ', id) - id);
      }
    }
    return {};
  }

  std::string XWaylandDisplayFromLog() const {
    std::ifstream in(kLog);
    std::string line;
    const std::string mark = "xserver listening on display ";
    while (std::getline(in, line)) {
      const auto at = line.find(mark);
      if (at != std::string::npos) return line.substr(at + mark.size());
    }
    return {};
  }

  Compositor compositor_;
  std::optional<std::string> saved_xauthority_;
  int mount_ns_ = -1, net_ns_ = -1, cwd_ = -1;
  std::string inside_;
  std::optional<PrivateDisplay> outer_;
  std::optional<XSession> outer_x_;
  ChildProcess compositor_process_;
  std::string xwayland_;
  std::string wayland_display_ = kSocket;
  std::optional<DisplayKeeper> xwayland_keeper_;
  std::optional<XSession> inner_x_;
};

}  // namespace e2e
