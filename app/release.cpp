// The memory release and the working-set trim of the main window.
#include <algorithm>
#include <array>
#include <memory>

#include "app/frm_main.h"
#include "toolkit/do_events.h"

namespace {
constexpr std::size_t kBlockChars = 1048576;  // one megabyte's worth of 16-bit spaces
constexpr std::int64_t kTableSlots = 1024;
constexpr std::int64_t kSpareMegabytes = 32;
}  // namespace

std::int64_t ReleaseBlockCount(const platform::MEMORYSTATUS& status) {
  // Computed wide and capped at the table's slots: the classic 16-bit count overflows from
  // 32 GiB in use.
  const platform::SIZE_T in_use = status.dwTotalPhys > status.dwAvailPhys ? status.dwTotalPhys - status.dwAvailPhys : 0;
  return std::min(std::int64_t(in_use / 1048576) - kSpareMegabytes, kTableSlots);
}

void frmMain::ReleaseMemory() {
  struct Running {
    int& count;
    explicit Running(int& c) : count(++c) {}
    ~Running() { --count; }
  } running(m_ReleasesRunning);
  lbl(8).SetVisible(true);
  pb(4).SetVisible(true);
  lbl(4).SetVisible(false);
  toolkit::DoEvents();

  system_.GlobalMemoryStatus(&m_Mem);
  const std::int64_t count = ReleaseBlockCount(m_Mem);
  m_AvailBefore = m_Mem.dwAvailPhys;
  pb(4).SetMax(std::int32_t(2 * count));  // refused when count <= 0

  // The table lives for this run only; whatever leaves this routine (End included) frees it.
  std::array<std::unique_ptr<platform::Block>, kTableSlots> Blocks;
  std::int64_t made = 0;
  for (std::int64_t i = 1; i <= count; ++i) {
    Blocks[std::size_t(i - 1)] = system_.CommitSpaceBlock(kBlockChars);
    if (!Blocks[std::size_t(i - 1)]) break;  // the system has no more to spare
    made = i;
    pb(4).SetValue(std::int32_t(i));
  }
  // Freed in the order made; the meter runs on to its end even when fewer blocks were made.
  for (std::int64_t i = 1; i <= made; ++i) {
    Blocks[std::size_t(i - 1)].reset();
    pb(4).SetValue(std::int32_t(2 * count - made + i));
  }
  // Not even the first block could be had: the loop above wrote nothing, yet the run is over.
  if (made == 0 && count > 0) pb(4).SetValue(std::int32_t(2 * count));

  m_Released = true;
  for (int i = 0; i < 10; ++i) toolkit::DoEvents();
  lbl(8).SetVisible(false);
  pb(4).SetVisible(false);
}

void frmMain::ReleaseReport() {
  if (!m_Released) return;
  const std::int64_t gain = std::int64_t(m_Mem.dwAvailPhys) - std::int64_t(m_AvailBefore);
  m_ReleasedMB = std::int32_t(gain / 1048576);  // truncates toward zero
  if (m_ReleasedMB < 0) m_ReleasedMB = 0;
  lbl(4).SetCaption("Successfully released " + std::to_string(m_ReleasedMB) + "M memory");
  lbl(4).SetVisible(true);
  m_Released = false;
}

void frmMain::TrimWorkingSet() {
  // Every error is ignored: the trim is a courtesy to the system, never a reason to stop.
  try {
    system_.SetProcessWorkingSetSize(system_.GetCurrentProcess(), platform::SIZE_T(-1), platform::SIZE_T(-1));
  } catch (const std::exception&) {
  }
}
