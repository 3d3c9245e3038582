// Where the main window's links end on Windows when the system has no browser application
// object (current Windows no longer registers one), or has one that never answers: every
// link, the donation page included, reaches the shell's opener, and the window never waits
// for the object. The real window and services, on the headless display, with the two shell
// calls replaced so that the test sees them and nothing opens.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/build_texts.h"
#include "app/donation_url.h"
#include "app/frm_main.h"
#include "platform/windows/windows_services.h"
#include "support/headless_app.h"

namespace {

using namespace std::chrono_literals;

struct Opened {
  std::string operation, file;
  std::optional<std::string> parameters, directory;
  int show_command;
};

// What the replaced calls saw. The browser object is asked for, and the donation page may be
// opened, on threads of the services' own, so the record is locked and shared with them; its
// object, until let through, keeps whoever asks for it waiting.
struct RecordingShell {
  std::mutex lock;
  std::condition_variable changed;
  int objects_asked = 0;
  bool object_withheld = false;
  std::vector<Opened> opened;

  static platform::ShellCalls Calls(const std::shared_ptr<RecordingShell>& shell) {
    platform::ShellCalls calls;
    calls.create_browser_object = [shell]() -> void* {
      std::unique_lock<std::mutex> hold(shell->lock);
      ++shell->objects_asked;
      shell->changed.notify_all();
      shell->changed.wait(hold, [&] { return !shell->object_withheld; });
      return nullptr;
    };
    calls.open = [shell](const std::string& operation, const std::string& file, const std::string* parameters,
                         const std::string* directory, int show_command) -> std::intptr_t {
      std::lock_guard<std::mutex> hold(shell->lock);
      shell->opened.push_back({operation, file, parameters ? std::optional(*parameters) : std::nullopt,
                               directory ? std::optional(*directory) : std::nullopt, show_command});
      shell->changed.notify_all();
      return 42;  // above 32: the shell took it
    };
    calls.browser_wait = 200ms;
    return calls;
  }

  // Waits (`timeout` at most) until `n` addresses have been opened; what was opened then.
  std::vector<Opened> WaitOpened(std::size_t n, std::chrono::milliseconds timeout = 20s) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait_for(hold, timeout, [&] { return opened.size() >= n; });
    return opened;
  }
  int ObjectsAsked() {
    std::lock_guard<std::mutex> hold(lock);
    return objects_asked;
  }
  void Withhold(bool withheld) {
    std::lock_guard<std::mutex> hold(lock);
    object_withheld = withheld;
    changed.notify_all();
  }
};

constexpr int kHidden = 0, kShowNormal = 1;  // SW_HIDE, SW_SHOWNORMAL
constexpr int kDonationX = 120, kDonationY = 248;

TEST(WindowsLinks, WithoutTheBrowserObjectEveryLinkGoesToTheShellOpener) {
  struct Case {
    const char* name;
    int x, y;  // window pixels of the link
    std::string file;
    int show_command;
    int objects_asked;
  };
  platform::WindowsServices texts;  // the donation address's GBK
  const Case cases[] = {
      {"mail", 304, 264, std::string("mailto:") + build_texts::ContactEmail, kHidden, 0},
      {"homepage", 152, 264, build_texts::HomepageUrl, kHidden, 0},
      {"donation", kDonationX, kDonationY, DonationUrl(texts), kShowNormal, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto shell = std::make_shared<RecordingShell>();
    platform::WindowsServices system(RecordingShell::Calls(shell));
    testing_support::HeadlessApp h;
    frmMain form(system);
    form.Show();
    h.app.DoEvents();

    h.Click(form, c.x, c.y);
    const std::vector<Opened> opened = shell->WaitOpened(1);
    EXPECT_EQ(shell->ObjectsAsked(), c.objects_asked);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].operation, "open");
    EXPECT_EQ(opened[0].file, c.file);
    EXPECT_FALSE(opened[0].parameters.has_value());
    EXPECT_FALSE(opened[0].directory.has_value());
    EXPECT_EQ(opened[0].show_command, c.show_command);
    EXPECT_FALSE(h.app.Ended());

    // A second click opens it again: nothing is kept from the first.
    h.Click(form, c.x, c.y);
    EXPECT_EQ(shell->WaitOpened(2).size(), 2u);
    EXPECT_EQ(shell->ObjectsAsked(), 2 * c.objects_asked);
  }
}

// A browser object that does not come (a local server that never starts) holds no click: the
// window goes on, the page reaches the shell's opener after the bounded wait, and a click
// meanwhile starts no second wait but goes to the opener at once.
TEST(WindowsLinks, ABrowserObjectThatNeverComesHoldsNeitherTheWindowNorThePage) {
  auto shell = std::make_shared<RecordingShell>();
  shell->Withhold(true);
  // Should a click wait for the object after all, it is let through in the end, so that the
  // test fails instead of hanging.
  std::atomic<bool> click_returned{false}, let_through_late{false};
  std::size_t opened_by_clicks = 0;
  std::thread rescue([&] {
    for (int i = 0; i < 100 && !click_returned; ++i) std::this_thread::sleep_for(50ms);
    if (!click_returned) {
      let_through_late = true;
      shell->Withhold(false);
    }
  });
  {
    platform::WindowsServices system(RecordingShell::Calls(shell));
    testing_support::HeadlessApp h;
    frmMain form(system);
    form.Show();
    h.app.DoEvents();

    h.Click(form, kDonationX, kDonationY);
    click_returned = true;
    rescue.join();
    EXPECT_FALSE(let_through_late) << "the click waited for the browser object";
    std::vector<Opened> opened = shell->WaitOpened(1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].file, DonationUrl(system));
    EXPECT_EQ(opened[0].show_command, kShowNormal);

    // The object is still being asked for: the next click goes straight to the opener.
    h.Click(form, kDonationX, kDonationY);
    opened = shell->WaitOpened(2);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].file, DonationUrl(system));
    EXPECT_EQ(shell->ObjectsAsked(), 1);
    EXPECT_FALSE(h.app.Ended());

    // Once the late object has come (and been let go unused), a click asks for one again.
    shell->Withhold(false);
    std::size_t clicks = 2;
    for (int i = 0; i < 100 && shell->ObjectsAsked() < 2; ++i) {
      std::this_thread::sleep_for(50ms);
      h.Click(form, kDonationX, kDonationY);
      ++clicks;
      // Opened, straight away or after the object failed: then the object was asked for, if it was.
      ASSERT_EQ(shell->WaitOpened(clicks).size(), clicks);
    }
    EXPECT_EQ(shell->ObjectsAsked(), 2);
    opened_by_clicks = clicks;
  }
  // The late object was only let go: the address was opened no more than once a click.
  EXPECT_EQ(shell->WaitOpened(opened_by_clicks + 1, 500ms).size(), opened_by_clicks);
}

}  // namespace
