// Calculagraph: a watchdog counting wall-clock seconds on a background thread and calling its TimeOver
// callbacks once when the timeout passes without a Start or Reset.
//
// Each Start begins another waiting thread (detached; it does not keep the process alive) that checks
// once a second; so a watchdog started twice without expiring has two waiters and reports twice. Stop
// ends a waiter at its next check, and that waiter still calls TimeOver once: a holder that must not be
// called after stopping removes its callback. The first callback is OnTimeOver (the most derived
// version), which clears HasStarted; an exception from any callback is swallowed, clears HasStarted and
// ends that waiter.
//
// Threading: every operation may be called from any thread. TimeOver callbacks run on the waiter's
// thread. The callback list is immutable and replaced by compare-and-swap, so adding and removing never
// block a waiter reading it; replaced versions are freed with the watchdog (holders change it rarely). The clock (and
// its sleep) is injectable so tests never wait real seconds. Lifetime: waiters share the watchdog's state, so
// destroying it while one waits is safe; after destruction its OnTimeOver is no longer called, the holder's callbacks
// still are.
#pragma once
#include <any>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

// Time source and sleep of a watchdog. Implementations are called from waiter threads.
class WatchdogClock {
 public:
  virtual ~WatchdogClock() = default;
  virtual std::chrono::system_clock::time_point Now() = 0;
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
  // The wall clock and a real sleep.
  static std::shared_ptr<WatchdogClock> System();
};

class Calculagraph {
 public:
  using TimeoutCaller = std::function<void(const std::any& userdata)>;
  using CallerId = uint64_t;

  explicit Calculagraph(std::any userdata, std::shared_ptr<WatchdogClock> clock = WatchdogClock::System());
  virtual ~Calculagraph();
  Calculagraph(const Calculagraph&) = delete;
  Calculagraph& operator=(const Calculagraph&) = delete;

  // TimeOver add / remove. The id stands for the callback, since functions do not compare.
  CallerId AddTimeOver(TimeoutCaller caller);
  void RemoveTimeOver(CallerId id);

  // In whole seconds. Setting 0 or less keeps the current timeout.
  int Timeout() const;
  void SetTimeout(int seconds);
  bool HasStarted() const;

  // Reset, mark started, and begin a new waiting thread.
  void Start();
  // Restart the count from now, without a new thread.
  void Reset();
  void Stop();
  // True when the whole seconds since the last Start or Reset reach the timeout.
  bool checkTimeout() const;

  // Waiting threads still alive (a waiter counts until its callbacks have returned).
  int WaitingThreads() const;
  // Blocks until no waiting thread is left. Not from inside a TimeOver callback.
  void WaitForWaiters() const;

 protected:
  // Clears HasStarted.
  virtual void OnTimeOver(const std::any& userdata);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};
