// FakeWatchdogClock: virtual time for Calculagraph. Every sleep advances it by the slept amount at once
// (plus an optional real pause, for watchdogs racing real transfers), then runs the test's hook on the
// waiter's thread, so a test scripts what happens at each virtual second without waiting.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "services/calculagraph.h"

namespace qvtest {

class FakeWatchdogClock : public WatchdogClock {
 public:
  explicit FakeWatchdogClock(std::chrono::milliseconds realPause = std::chrono::milliseconds(0))
      : realPause_(realPause) {}
  std::chrono::system_clock::time_point Now() override {
    return std::chrono::system_clock::time_point(std::chrono::nanoseconds(ns_.load()));
  }
  void Sleep(std::chrono::milliseconds d) override {
    if (realPause_.count() > 0) std::this_thread::sleep_for(realPause_);
    ns_ += std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    if (onSleep) onSleep(Seconds());
  }
  int64_t Seconds() const { return ns_.load() / 1'000'000'000; }
  std::function<void(int64_t seconds)> onSleep;  // set before the watchdog starts

 private:
  std::chrono::milliseconds realPause_;
  std::atomic<int64_t> ns_{1'000'000'000'000};
};

}  // namespace qvtest
