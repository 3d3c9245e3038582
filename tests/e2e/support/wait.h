#pragma once
// Waiting on the real window: poll a condition until it holds or a generous time-out passes.
// Never a blind sleep: a condition that holds early ends the wait at once.
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

namespace e2e {

using namespace std::chrono_literals;

template <class Condition>
bool PollUntil(Condition condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds interval = 20ms) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(interval);
  }
}

// Polls `produce` (which returns an optional, a capture say) until what it returns satisfies
// `condition`; the value that did, if any.
template <class Produce, class Condition>
auto FirstThatHolds(Produce produce, Condition condition, std::chrono::milliseconds timeout,
                    std::chrono::milliseconds interval) -> decltype(produce()) {
  decltype(produce()) match;
  PollUntil(
      [&] {
        auto value = produce();
        if (value && condition(*value)) match = std::move(value);
        return match.has_value();
      },
      timeout, interval);
  return match;
}

}  // namespace e2e
