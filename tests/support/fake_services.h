#pragma once
// FakeServices: system services that tests script and inspect. Memory figures are set
// directly, NtQuerySystemInformation answers from a script per information class, and the
// trim, the release's blocks, the shell and the browsers only record what was asked of
// them. Blocks and browsers refer back to their FakeServices, which must outlive them.
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/services.h"

namespace fakes {

// One answer of NtQuerySystemInformation: a failure status, or the record's bytes.
struct NtAnswer {
  platform::NTSTATUS status = platform::STATUS_SUCCESS;
  std::vector<unsigned char> record;

  static NtAnswer Failure(platform::NTSTATUS status = platform::STATUS_UNSUCCESSFUL) {
    return NtAnswer{status, {}};
  }
  // Records with only the field the sampler reads filled in.
  static NtAnswer Basic(std::uint8_t processors) {
    NtAnswer answer{platform::STATUS_SUCCESS,
                    std::vector<unsigned char>(platform::kBasicInformationLength, 0)};
    answer.record[platform::kNumberOfProcessorsOffset] = processors;
    return answer;
  }
  static NtAnswer TimeOfDay(std::int64_t current_time) {
    return WithCounter(platform::kTimeOfDayInformationLength, platform::kCurrentTimeOffset, current_time);
  }
  static NtAnswer Performance(std::int64_t idle_time) {
    return WithCounter(platform::kPerformanceInformationLength, platform::kIdleProcessTimeOffset, idle_time);
  }

 private:
  static NtAnswer WithCounter(std::uint32_t length, std::size_t offset, std::int64_t value) {
    NtAnswer answer{platform::STATUS_SUCCESS, std::vector<unsigned char>(length, 0)};
    platform::StoreInt64(answer.record.data(), offset, value);
    return answer;
  }
};

struct ShellCall {
  std::uintptr_t hwnd = 0;
  std::string operation;
  std::string file;
  std::optional<std::string> parameters;  // empty when passed as null
  std::optional<std::string> directory;
  int show_command = 0;
};

// What one created browser was asked to do.
struct BrowserRecord {
  std::vector<std::string> calls;  // "SetVisible(true)", "Navigate(<url>)", in order
  std::optional<bool> visible;     // the last value set
  std::vector<std::string> navigations;
  bool alive = true;  // false once the program has released it
};

class FakeServices : public platform::SystemServices {
 public:
  static constexpr platform::HANDLE kProcess = 0x5151;

  // --- GlobalMemoryStatus: copies `memory_status` (dwLength included).
  platform::MEMORYSTATUS memory_status;
  int memory_status_calls = 0;

  void GlobalMemoryStatus(platform::MEMORYSTATUS* status) override {
    ++memory_status_calls;
    *status = memory_status;
  }

  // --- NtQuerySystemInformation: per class, the front of `nt_queue[class]` when it has
  // one, else `nt_function[class]()` when set, else STATUS_UNSUCCESSFUL. A record of the
  // wrong length for the call's buffer answers STATUS_INFO_LENGTH_MISMATCH.
  std::map<int, std::deque<NtAnswer>> nt_queue;
  std::map<int, std::function<NtAnswer()>> nt_function;
  std::vector<int> nt_calls;  // the classes asked for, in order

  void QueueNt(int info_class, NtAnswer answer) {
    nt_queue[info_class].push_back(std::move(answer));
  }

  // Answers every query from now on as a machine with `processors` processors that is
  // `percent` % busy: each time-of-day query is one second after the last, each performance
  // query adds that second's idle time of all processors. clsCpuUsage then reads `percent`.
  void SetSteadyLoad(std::uint8_t processors, int percent) {
    auto time = std::make_shared<std::int64_t>(0);
    auto idle = std::make_shared<std::int64_t>(0);
    nt_function[platform::SystemBasicInformation] = [processors] {
      return NtAnswer::Basic(processors);
    };
    nt_function[platform::SystemTimeOfDayInformation] = [time] {
      return NtAnswer::TimeOfDay(*time += 10'000'000);
    };
    nt_function[platform::SystemPerformanceInformation] = [idle, processors, percent] {
      return NtAnswer::Performance(*idle += std::int64_t{processors} * (100 - percent) * 100'000);
    };
  }

  platform::NTSTATUS NtQuerySystemInformation(int info_class, void* buffer, std::uint32_t length,
                                              std::uint32_t* return_length) override {
    nt_calls.push_back(info_class);
    NtAnswer answer = NextAnswer(info_class);
    if (answer.status != platform::STATUS_SUCCESS) return answer.status;
    if (return_length != nullptr) *return_length = static_cast<std::uint32_t>(answer.record.size());
    if (buffer == nullptr || length != answer.record.size()) {
      return platform::STATUS_INFO_LENGTH_MISMATCH;
    }
    std::memcpy(buffer, answer.record.data(), length);
    return platform::STATUS_SUCCESS;
  }

  // --- The trim: `trims` counts SetProcessWorkingSetSize(GetCurrentProcess(), -1, -1);
  // any other call is counted in `other_working_set_calls` and fails.
  int trims = 0;
  int other_working_set_calls = 0;

  platform::HANDLE GetCurrentProcess() override { return kProcess; }
  bool SetProcessWorkingSetSize(platform::HANDLE process, platform::SIZE_T minimum,
                                platform::SIZE_T maximum) override {
    constexpr platform::SIZE_T kAll = ~platform::SIZE_T{0};
    if (process == kProcess && minimum == kAll && maximum == kAll) {
      ++trims;
      return true;
    }
    ++other_working_set_calls;
    return false;
  }

  // --- The release's blocks: numbered 1, 2, … in the order committed (refused ones get no
  // number). From the `refuse_from_block`-th request on (1-based; 0 = never) every request
  // is refused. No memory is really taken.
  std::size_t refuse_from_block = 0;
  std::size_t block_requests = 0;
  std::size_t blocks_committed = 0;  // in total
  std::size_t live_blocks = 0;
  std::vector<std::size_t> requested_chars;
  std::vector<std::size_t> freed_order;  // block numbers, in the order freed

  std::unique_ptr<platform::Block> CommitSpaceBlock(std::size_t chars) override {
    ++block_requests;
    requested_chars.push_back(chars);
    if (refuse_from_block != 0 && block_requests >= refuse_from_block) return nullptr;
    ++live_blocks;
    return std::make_unique<FakeBlock>(*this, ++blocks_committed);
  }

  // --- The shell: records every call and answers `shell_result`.
  std::vector<ShellCall> shell_calls;
  std::intptr_t shell_result = 42;

  std::intptr_t ShellExecuteA(std::uintptr_t hwnd, const std::string& operation,
                              const std::string& file, const std::string* parameters,
                              const std::string* directory, int show_command) override {
    ShellCall call{hwnd, operation, file, std::nullopt, std::nullopt, show_command};
    if (parameters != nullptr) call.parameters = *parameters;
    if (directory != nullptr) call.directory = *directory;
    shell_calls.push_back(std::move(call));
    return shell_result;
  }

  // --- Browsers: one record per browser created; null while `refuse_browsers` is set.
  std::vector<std::shared_ptr<BrowserRecord>> browsers;
  bool refuse_browsers = false;

  std::unique_ptr<platform::Browser> CreateBrowser() override {
    if (refuse_browsers) return nullptr;
    browsers.push_back(std::make_shared<BrowserRecord>());
    return std::make_unique<FakeBrowser>(browsers.back());
  }

  // --- GBK: ASCII as it is, and the CJK characters of the donation text from a table of
  // their own; anything else has no GBK form here.
  std::optional<std::string> Utf8ToGbk(std::string_view utf8) override {
    static const std::pair<std::string_view, std::string_view> kTable[] = {
        {"捐", "\xBE\xE8"}, {"助", "\xD6\xFA"}, {"软", "\xC8\xED"}, {"件", "\xBC\xFE"}, {"：", "\xA3\xBA"},
        {"内", "\xC4\xDA"}, {"存", "\xB4\xE6"}, {"整", "\xD5\xFB"}, {"理", "\xC0\xED"}, {"器", "\xC6\xF7"},
    };
    std::string gbk;
    while (!utf8.empty()) {
      if (static_cast<unsigned char>(utf8.front()) < 0x80) {
        gbk += utf8.front();
        utf8.remove_prefix(1);
        continue;
      }
      bool found = false;
      for (const auto& [character, bytes] : kTable) {
        if (utf8.substr(0, character.size()) != character) continue;
        gbk += bytes;
        utf8.remove_prefix(character.size());
        found = true;
        break;
      }
      if (!found) return std::nullopt;
    }
    return gbk;
  }

  std::size_t live_browsers() const {
    std::size_t live = 0;
    for (const auto& browser : browsers) live += browser->alive ? 1 : 0;
    return live;
  }

 private:
  class FakeBlock : public platform::Block {
   public:
    FakeBlock(FakeServices& owner, std::size_t number) : owner_(owner), number_(number) {}
    ~FakeBlock() override {
      --owner_.live_blocks;
      owner_.freed_order.push_back(number_);
    }

   private:
    FakeServices& owner_;
    std::size_t number_;
  };

  class FakeBrowser : public platform::Browser {
   public:
    explicit FakeBrowser(std::shared_ptr<BrowserRecord> record) : record_(std::move(record)) {}
    ~FakeBrowser() override { record_->alive = false; }
    void SetVisible(bool visible) override {
      record_->calls.push_back(visible ? "SetVisible(true)" : "SetVisible(false)");
      record_->visible = visible;
    }
    void Navigate(const std::string& url) override {
      record_->calls.push_back("Navigate(" + url + ")");
      record_->navigations.push_back(url);
    }

   private:
    std::shared_ptr<BrowserRecord> record_;
  };

  NtAnswer NextAnswer(int info_class) {
    auto queued = nt_queue.find(info_class);
    if (queued != nt_queue.end() && !queued->second.empty()) {
      NtAnswer answer = std::move(queued->second.front());
      queued->second.pop_front();
      return answer;
    }
    auto function = nt_function.find(info_class);
    if (function != nt_function.end() && function->second) return function->second();
    return NtAnswer::Failure();
  }
};

}  // namespace fakes
