#pragma once
// frmMain: the program's only window. Once a second it shows available physical memory,
// virtual address space and page file (available/total MB, each over a striped meter) and the
// processor load; it hosts the release and exit buttons, the frame skin, the release progress
// meter and report, and the contact and donation links.
#include <cstdint>
#include <memory>
#include <string>

#include "controls/img_cmd.h"
#include "controls/progress_bar.h"
#include "controls/vista.h"
#include "platform/services.h"
#include "platform/types.h"
#include "sampler/cpu_usage.h"
#include "toolkit/control_array.h"
#include "toolkit/form.h"
#include "toolkit/image.h"
#include "toolkit/label.h"
#include "toolkit/timer.h"

class frmMain : public toolkit::Form {
 public:
  explicit frmMain(platform::SystemServices& system);
  ~frmMain() override;

  // The window definition's controls, by the names the program uses.
  toolkit::ControlArray<toolkit::Label> lbl;
  toolkit::ControlArray<ProgressBar> pb;
  toolkit::ControlArray<imgCMD> cmd;
  toolkit::ControlArray<toolkit::Image> Image1;
  toolkit::Timer tmrCupUsage;
  toolkit::Timer tim;
  Vista* Vista1 = nullptr;

  bool ReleasePending() const { return m_Released; }
  const platform::Browser* CurrentBrowser() const { return m_Browser.get(); }

 protected:
  void Form_Load() override;
  void Form_Resize() override;
  void Form_Paint() override;
  void Form_MouseDown(int button, int shift, double x, double y) override;
  void Form_MouseMove(int button, int shift, double x, double y) override;

 private:
  void CreateControls();
  void tmrCupUsage_Timer();
  void tim_Timer();
  void cmd_Click(int index);
  void lbl_MouseMove(int index);
  void lbl_Click(int index);
  void Vista1_Click(std::int16_t& cmd);
  void SetMetersMaxima();
  void ReleaseMemory();
  void ReleaseReport();
  void TrimWorkingSet();

  platform::SystemServices& system_;

  std::unique_ptr<clsCpuUsage> m_Cpu;
  platform::MEMORYSTATUS m_Mem;
  bool m_Released = false;
  platform::SIZE_T m_AvailBefore = 0;
  std::int32_t m_ReleasedMB = 0;
  std::unique_ptr<platform::Browser> m_Browser;
  bool maxima_set_[3] = {false, false, false};  // pb(0)..pb(2) have their totals
  static constexpr int kMostReleasesRunning = 2;
  int m_ReleasesRunning = 0;  // ReleaseMemory frames on the stack
};

// How many blocks the release commits for these figures: one per megabyte in use, less 32,
// capped at the block table's slots; zero or less when there is nothing to release.
std::int64_t ReleaseBlockCount(const platform::MEMORYSTATUS& status);

// The megabyte figure of a byte count: the count divided by 1,048,576, fraction dropped.
std::int32_t MegabyteFigure(platform::SIZE_T bytes);
