#include "app/frm_main.h"

#include <algorithm>
#include <limits>
#include <new>

#include "resources/resources.h"
#include "app/build_texts.h"
#include "app/label_colours.h"
#include "toolkit/do_events.h"

namespace {

using label_colours::kBlue;
using label_colours::kText;
constexpr toolkit::Colour kGreen = 0x229966;   // RGB(102, 153, 34)

toolkit::Font BoldSong() {
  toolkit::Font f;
  f.Name = "宋体";
  f.Size = 9;
  f.Bold = true;
  f.Charset = 134;
  return f;
}

}  // namespace

std::int32_t MegabyteFigure(platform::SIZE_T bytes) {
  const platform::SIZE_T mb = bytes / 1048576;
  return mb > platform::SIZE_T(std::numeric_limits<std::int32_t>::max()) ? std::numeric_limits<std::int32_t>::max()
                                                                          : std::int32_t(mb);
}

frmMain::frmMain(platform::SystemServices& system) : system_(system) {
  SetCaption("Orvane内存整理器");
  SetClientSize(5715, 4455);
  // A window without its icon is still the program: no memory for the picture is no reason
  // to stop.
  try {
    SetIcon(toolkit::LoadPictureFromMemory(resources::Find(resources::kIcon)));
  } catch (const std::bad_alloc&) {
  }
  CreateControls();
  // Both timers count from Load: a tick before it would find no sampler and no maxima.
  tmrCupUsage.SetInterval(1000);
  tmrCupUsage.SetEnabled(false);
  tmrCupUsage.Tick.Connect([this] { tmrCupUsage_Timer(); });
  tim.SetInterval(10000);
  tim.SetEnabled(false);
  tim.Tick.Connect([this] { tim_Timer(); });
}

frmMain::~frmMain() = default;

void frmMain::CreateControls() {
  // The window definition, top to bottom; later controls lie above earlier ones.
  auto label = [&](int i, double l, double t, double w, double h, std::string caption, toolkit::Colour fore,
                   bool visible = true) {
    auto& c = AddControl<toolkit::Label>("lbl", i, l, t, w, h, nullptr, visible);
    c.SetCaption(std::move(caption));
    c.SetForeColor(fore);
    lbl.Set(i, c);
    return &c;
  };
  auto meter = [&](int i, double l, double t, double w, double h, bool visible = true) {
    pb.Set(i, AddControl<ProgressBar>("pb", i, l, t, w, h, nullptr, visible));
  };
  auto button = [&](int i, double l, double t, double w, double h, const char* caption) {
    toolkit::PropertyBag bag;
    bag.WriteProperty("Caption", caption, "");
    cmd.Set(i, AddControl<imgCMD>("cmd", i, l, t, w, h, &bag));
  };

  label(0, 720, 840, 2775, 255, "", kText);
  button(1, 3840, 960, 1215, 375, "立即整理(&C)");
  meter(0, 720, 1080, 2775, 210);
  // One pixel wider than the other lines: a 64-bit address space is a nine-digit figure, and
  // "虚拟内存  134217728M/134217728M" is 186 pixels. The column it adds lies beside no control.
  label(1, 720, 1320, 2790, 255, "", kText);
  button(0, 3840, 1560, 1215, 375, "退出程序(&X)");
  meter(1, 720, 1560, 2775, 210);
  label(2, 720, 1800, 2775, 255, "", kText);
  meter(2, 720, 2040, 2775, 210);
  label(3, 720, 2280, 2775, 255, "", kText);
  meter(3, 720, 2520, 2775, 210);
  label(8, 720, 2760, 2775, 255, "调整进度", kText, false);
  meter(4, 720, 3000, 2775, 210, false);
  label(4, 720, 3000, 3615, 255, "Successfully released memory", kGreen, false)->SetFont(BoldSong());
  label(5, 840, 3330, 615, 255, "提示", kText)->SetFont(BoldSong());
  auto& separator = AddControl<toolkit::Image>("Image1", 0, 720, 3555, 4140, 15);
  separator.SetPicture(toolkit::LoadPictureFromMemory(resources::Find(resources::kSeparator)));
  Image1.Set(0, separator);
  label(7, 840, 3600, 1935, 255, ">>点这里资助本软件", kText);
  label(12, 3000, 3600, 2055, 255, build_texts::ContactLine, kText);
  label(9, 840, 3840, 495, 255, "主页:", kText);
  label(10, 1320, 3840, 1935, 255, build_texts::HomepageUrl, kBlue);
  label(11, 3360, 3840, 495, 255, "主页:", kText);
  label(6, 3840, 3840, 1455, 255, build_texts::ContactEmail, kText);
  Vista1 = &AddControl<Vista>("Vista1", -1, 0, 0, 0, 0);
  // The lines a click opens are links to a screen reader.
  for (int i : {6, 7, 10}) lbl(i).SetAccessibleRole(toolkit::AccessibleRole::Link);

  // cmd(1) first in the tab order, so it holds the focus when the window opens.
  cmd(1).SetTabIndex(0);
  cmd(0).SetTabIndex(1);

  cmd.ForEach([this](int i, imgCMD& c) { c.Click.Connect([this, i] { cmd_Click(i); }); });
  lbl.ForEach([this](int i, toolkit::Label& c) {
    c.MouseMove.Connect([this, i](int, int, double, double) { lbl_MouseMove(i); });
    c.Click.Connect([this, i] { lbl_Click(i); });
  });
  Vista1->Click.Connect([this](std::int16_t& c) { Vista1_Click(c); });
}

void frmMain::Form_Load() {
  tmrCupUsage.SetEnabled(true);
  tim.SetEnabled(true);
  m_Cpu = std::make_unique<clsCpuUsage>(system_);
  m_Released = false;
  system_.GlobalMemoryStatus(&m_Mem);
  SetMetersMaxima();
  tmrCupUsage_Timer();
}

void frmMain::SetMetersMaxima() {
  // The totals are taken once and for all, from the first reading that has them: a total
  // that could not be read at start-up (0, which the meter refuses) would otherwise leave
  // the meter at its initial 100 for the whole session.
  const platform::SIZE_T totals[3] = {m_Mem.dwTotalPhys, m_Mem.dwTotalVirtual, m_Mem.dwTotalPageFile};
  for (int i = 0; i < 3; ++i) {
    if (maxima_set_[i]) continue;
    const std::int32_t figure = MegabyteFigure(totals[i]);
    if (figure <= 0) continue;
    pb(i).SetMax(figure);
    maxima_set_[i] = true;
  }
}

void frmMain::tmrCupUsage_Timer() {
  system_.GlobalMemoryStatus(&m_Mem);
  SetMetersMaxima();
  const auto show = [this](int i, platform::SIZE_T available, const char* lead) {
    pb(i).SetValue(MegabyteFigure(available));
    lbl(i).SetCaption(lead + std::to_string(pb(i).Value()) + "M/" + std::to_string(pb(i).Max()) + "M");
  };
  show(0, m_Mem.dwAvailPhys, "物理内存  ");
  show(1, m_Mem.dwAvailVirtual, "虚拟内存  ");
  show(2, m_Mem.dwAvailPageFile, "页面文件  ");
  pb(3).SetValue(m_Cpu->GetCPUUsage());
  lbl(3).SetCaption("CPU Usage  " + std::to_string(pb(3).Value()) + "%");
  if (m_Released) ReleaseReport();
}

void frmMain::tim_Timer() { TrimWorkingSet(); }

void frmMain::Form_Resize() { TrimWorkingSet(); }

void frmMain::Form_Paint() { Vista1->DrawFace(); }

void frmMain::Form_MouseDown(int, int, double, double) {
  // Any button on the bare surface drags the window.
  Vista1->MoveMe();
}

void frmMain::cmd_Click(int index) {
  if (index == 0) toolkit::End();
  if (index == 1) {
    // One release may start inside another (a click dispatched while it pumps events); a
    // click beyond that is dropped, so a storm of clicks cannot stack releases up.
    if (m_ReleasesRunning >= kMostReleasesRunning) return;
    lbl(4).SetVisible(false);
    ReleaseMemory();
  }
}

void frmMain::Vista1_Click(std::int16_t&) { toolkit::End(); }
