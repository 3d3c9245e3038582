// The real main window with the real Linux services when /proc/meminfo reads wrong for a while:
// on the headless display with the stepped clock, the services reading a /proc tree of the
// test's own whose meminfo the test rewrites between ticks. (One end-to-end case lays a wrong
// file over the real /proc under the real program.)
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/frm_main.h"
#include "platform/linux/linux_services.h"
#include "support/headless_app.h"
#include "support/linux_fixtures.h"
#include "toolkit/colour.h"

namespace {

namespace fs = std::filesystem;

// A copy of the fixture /proc tree "good" in a temporary directory, removed afterwards.
class ProcTree {
 public:
  ProcTree() {
    std::string pattern = (fs::temp_directory_path() / "orvane-proc-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    root_ = pattern;
    fs::copy(platform::linux_test::Root("good"), root_, fs::copy_options::recursive);
  }
  ~ProcTree() {
    if (!root_.empty()) fs::remove_all(root_);
  }
  bool Ok() const { return !root_.empty() && fs::exists(root_ / "meminfo"); }
  std::string Root() const { return root_.string(); }
  // Rewrites meminfo in place, as the kernel's file changes under an open descriptor.
  bool WriteMeminfo(const std::string& text) const {
    std::ofstream out(root_ / "meminfo", std::ios::trunc);
    out << text;
    return out.good();
  }
  std::string Read(const char* name) const {
    std::ifstream in(root_ / name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  fs::path root_;
};

// Pixels of the label's box drawn darker than the window's background: its text's strokes.
int InkIn(const testing_support::HeadlessApp& h, const frmMain& form, const toolkit::Control& c) {
  const toolkit::PixelRect b = c.PixelBounds();
  int ink = 0;
  for (int y = b.y; y < b.Bottom() - 1; ++y)
    for (int x = b.x; x < b.Right(); ++x) ink += toolkit::PixelRed(h.Shown(form, x, y)) < 160;
  return ink;
}

TEST(ProcFaults, AMeminfoThatReadsWrongForAWhileKeepsTheWindowDrawingAndItsFiguresRecover) {
  ProcTree proc;
  ASSERT_TRUE(proc.Ok());
  const std::string good = proc.Read("meminfo");
  // No cgroup tree: the release's room is not what this test is about.
  platform::LinuxServices services(proc.Root(), proc.Root() + "/no-cgroups");
  testing_support::HeadlessApp h;
  frmMain form(services);
  form.Show();
  h.Run(2000);
  const std::string good_line = form.lbl(0).Caption();
  const std::int32_t good_value = form.pb(0).Value();
  ASSERT_EQ(good_line.rfind("物理内存", 0), 0u) << good_line;

  // What a failing or a hostile /proc can hand over: nothing, words where numbers belong, and
  // an available figure beyond the total, which is taken as the (tiny) total.
  const struct {
    const char* name;
    const char* text;
  } faults[] = {
      {"empty", ""},
      {"garbled", "MemTotal:       lots kB\nMemAvailable:   -5 kB\nSwapTotal: \nSwapFree"},
      {"cut short", "MemTotal:        16384000 kB\nMemAvail"},
      {"available beyond total",
       "MemTotal:        1024 kB\nMemAvailable:    99999999999 kB\nSwapTotal:       0 kB\nSwapFree:        0 kB\n"},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.name);
    ASSERT_TRUE(proc.WriteMeminfo(f.text));
    bool line_changed = false;
    // A few ticks of the wrong file, looked at every tenth of a second: the line is never
    // blank and the meter never leaves its range.
    for (int step = 0; step < 30; ++step) {
      h.Run(100);
      const std::string& line = form.lbl(0).Caption();
      ASSERT_EQ(line.rfind("物理内存", 0), 0u) << "the physical memory line reads \"" << line << "\"";
      ASSERT_GT(InkIn(h, form, form.lbl(0)), 20) << "the physical memory line is not drawn";
      ASSERT_GE(form.pb(0).Value(), 0);
      ASSERT_LE(form.pb(0).Value(), form.pb(0).Max());
      line_changed = line_changed || line != good_line;
    }
    // The ticks went on reading the file: a zero they could not read shows, and so does the
    // laid-over total in place of an available figure beyond it.
    EXPECT_TRUE(line_changed) << "the physical memory line did not follow the file";

    // The real file back: at the next tick the line and the meter stand where they stood.
    ASSERT_TRUE(proc.WriteMeminfo(good));
    h.Run(1100);
    EXPECT_EQ(form.lbl(0).Caption(), good_line);
    EXPECT_EQ(form.pb(0).Value(), good_value);
  }
}

}  // namespace
