// Where the main window's links end on Windows when the system has no browser application
// object (current Windows no longer registers one): every link, the donation page included,
// reaches the shell's opener. The real window and services, on the headless display, with
// the two shell calls replaced so that the test sees them and nothing opens.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/build_texts.h"
#include "app/donation_url.h"
#include "app/frm_main.h"
#include "platform/windows/windows_services.h"
#include "support/headless_app.h"

namespace {

struct Opened {
  std::string operation, file;
  std::optional<std::string> parameters, directory;
  int show_command;
};

struct RecordingShell {
  int objects_asked = 0;
  std::vector<Opened> opened;

  platform::ShellCalls Calls() {
    platform::ShellCalls calls;
    calls.create_browser_object = [this]() -> void* {
      ++objects_asked;
      return nullptr;
    };
    calls.open = [this](const std::string& operation, const std::string& file, const std::string* parameters,
                        const std::string* directory, int show_command) -> std::intptr_t {
      opened.push_back({operation, file, parameters ? std::optional(*parameters) : std::nullopt,
                        directory ? std::optional(*directory) : std::nullopt, show_command});
      return 42;  // above 32: the shell took it
    };
    return calls;
  }
};

constexpr int kHidden = 0, kShowNormal = 1;  // SW_HIDE, SW_SHOWNORMAL

TEST(WindowsLinks, WithoutTheBrowserObjectEveryLinkGoesToTheShellOpener) {
  struct Case {
    const char* name;
    int x, y;  // window pixels of the link
    std::string file;
    int show_command;
    int objects_asked;
  };
  RecordingShell unused;
  platform::WindowsServices texts(unused.Calls());  // the donation address's GBK
  const Case cases[] = {
      {"mail", 304, 264, std::string("mailto:") + build_texts::ContactEmail, kHidden, 0},
      {"homepage", 152, 264, build_texts::HomepageUrl, kHidden, 0},
      {"donation", 120, 248, DonationUrl(texts), kShowNormal, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingShell shell;
    platform::WindowsServices system(shell.Calls());
    testing_support::HeadlessApp h;
    frmMain form(system);
    form.Show();
    h.app.DoEvents();

    h.Click(form, c.x, c.y);
    EXPECT_EQ(shell.objects_asked, c.objects_asked);
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0].operation, "open");
    EXPECT_EQ(shell.opened[0].file, c.file);
    EXPECT_FALSE(shell.opened[0].parameters.has_value());
    EXPECT_FALSE(shell.opened[0].directory.has_value());
    EXPECT_EQ(shell.opened[0].show_command, c.show_command);
    EXPECT_FALSE(h.app.Ended());

    // A second click opens it again: nothing is kept from the first.
    h.Click(form, c.x, c.y);
    EXPECT_EQ(shell.opened.size(), 2u);
    EXPECT_EQ(shell.objects_asked, 2 * c.objects_asked);
  }
}

}  // namespace
