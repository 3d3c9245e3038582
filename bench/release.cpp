// Release throughput: the main window's release (allocation and release loops with a meter
// redraw per block, on the headless display, with the real block committer) beside a raw
// loop that commits, writes and frees the same bytes through the same committer in the same
// process, a naive per-block heap string, plain page-sized mappings, and the machine's write
// bandwidth on memory already committed. GiB/s each, the best of a few rounds.
//
// What a loop costs depends above all on the pages the kernel hands it. Pages freed a moment
// ago come back at once; pages freed a while ago may have been given back to the hypervisor
// (a virtual machine's free page reporting: the balloon driver reports free huge-page-sized
// blocks, the host drops them) and every first touch of them then waits for the host, ten to
// forty times as long. So each timed loop follows an untimed loop of the same bytes that
// leaves it freshly freed memory, the release and the raw loop take turns going first, and
// the per-round times are printed so that a round the host slowed shows as such. The plain
// mappings and the naive strings run after the pair, never between its loops.
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/frm_main.h"
#include "bench/cpu_clock.h"
#include "platform/linux/linux_services.h"
#include "toolkit/application.h"
#include "toolkit/backends/headless/headless_backend.h"

namespace {

constexpr std::size_t kChars = 1048576;
constexpr std::size_t kBlockBytes = kChars * 2;

void FillSpaces(void* p) {
  auto* c = static_cast<char16_t*>(p);
  std::fill(c, c + kChars, u' ');
}

double CommitterLoop(platform::SystemServices& system, std::size_t blocks) {
  std::vector<std::unique_ptr<platform::Block>> table(blocks);
  const double t = WallSeconds();
  for (auto& b : table) b = system.CommitSpaceBlock(kChars);
  for (auto& b : table) b.reset();
  return WallSeconds() - t;
}

double PlainMappings(std::size_t blocks) {
  std::vector<void*> table(blocks);
  const double t = WallSeconds();
  for (auto& p : table) {
    p = mmap(nullptr, kBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    FillSpaces(p);
  }
  for (void* p : table) munmap(p, kBlockBytes);
  return WallSeconds() - t;
}

double NaiveStrings(std::size_t blocks) {
  std::vector<std::u16string> table(blocks);
  const double t = WallSeconds();
  for (auto& s : table) s.assign(kChars, u' ');
  for (auto& s : table) std::u16string().swap(s);
  return WallSeconds() - t;
}

double Bandwidth(std::size_t blocks) {
  std::vector<char16_t> buffer(blocks * kChars);  // committed and written once before timing
  const double t = WallSeconds();
  for (std::size_t b = 0; b < blocks; ++b) FillSpaces(buffer.data() + b * kChars);
  return WallSeconds() - t;
}

}  // namespace

int main() {
  toolkit::HeadlessBackend display({1024, 768});
  toolkit::Application app(display);
  platform::LinuxServices system;
  frmMain form(system);
  form.Show();
  app.DoEvents();

  platform::MEMORYSTATUS m;
  system.GlobalMemoryStatus(&m);
  const std::size_t blocks = std::size_t(std::max<std::int64_t>(ReleaseBlockCount(m), 0));
  if (blocks < 16) {
    const auto in_use_mb = (long long)((m.dwTotalPhys - m.dwAvailPhys) / 1048576);
    std::printf("too little memory in use (%lld MB) for a meaningful release\n", in_use_mb);
    return 0;
  }
  const double gib = double(blocks * kBlockBytes) / double(1ull << 30);

  // The release button, clicked as a user would.
  const toolkit::Point at = form.ScreenPosition();
  const auto release_once = [&] {
    display.MovePointer({at.x + 300, at.y + 75});
    app.DoEvents();
    display.PressButton(toolkit::kLeftButton);
    display.ReleaseButton(toolkit::kLeftButton);
    const double t = WallSeconds();
    app.DoEvents();
    const double seconds = WallSeconds() - t;
    // The release counts its blocks from the figures of that moment; scale to the same bytes.
    return seconds * double(blocks) / double(std::max(1, form.pb(4).Max() / 2));
  };
  // The pair compared: each loop right after a warm-up of the same bytes, the two in turns,
  // until each loop's best has come twice (a second round within 5 % of it): a round the host
  // slowed is only ever slower, so the best is the loop's own cost, and the second sighting
  // shows it was no lucky round of one loop alone.
  constexpr int kMinRounds = 4, kMaxRounds = 16;
  std::vector<double> releases, raws;
  const auto confirmed = [](const std::vector<double>& times) {
    const double best = *std::min_element(times.begin(), times.end());
    return std::count_if(times.begin(), times.end(), [&](double t) { return t <= best * 1.05; }) >= 2;
  };
  std::printf("round  release s  raw s\n");
  for (int round = 0; round < kMaxRounds; ++round) {
    if (round >= kMinRounds && confirmed(releases) && confirmed(raws)) break;
    const auto timed_release = [&] {
      CommitterLoop(system, blocks);
      releases.push_back(release_once());
    };
    const auto timed_raw = [&] {
      CommitterLoop(system, blocks);
      raws.push_back(CommitterLoop(system, blocks));
    };
    if (round % 2 == 0) {
      timed_release();
      timed_raw();
    } else {
      timed_raw();
      timed_release();
    }
    std::printf("%5d  %9.3f  %5.3f\n", round, releases.back(), raws.back());
  }
  const double release = *std::min_element(releases.begin(), releases.end());
  const double raw = *std::min_element(raws.begin(), raws.end());
  // The others, for scale.
  constexpr int kOtherRounds = 3;
  double naive = 1e9, plain = 1e9;
  for (int round = 0; round < kOtherRounds; ++round) {
    plain = std::min(plain, PlainMappings(blocks));
    naive = std::min(naive, NaiveStrings(blocks));
  }
  const double bw = Bandwidth(blocks);

  std::printf("blocks: %zu (%.2f GiB)\n", blocks, gib);
  std::printf("release loops with meter redraws: %6.2f GiB/s\n", gib / release);
  std::printf("raw commit-write-free loop:       %6.2f GiB/s\n", gib / raw);
  std::printf("naive per-block heap string:      %6.2f GiB/s\n", gib / naive);
  std::printf("plain page-sized mappings:        %6.2f GiB/s\n", gib / plain);
  std::printf("write bandwidth (committed):      %6.2f GiB/s\n", gib / bw);
  std::printf("release / raw: %.2f   release / bandwidth: %.2f   committer / naive string: %.2f\n",
              raw / release, bw / release, naive / raw);
  return 0;
}
