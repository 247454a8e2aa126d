// QvTimer: one pending one-shot call, measured in game time and checked once per frame by
// QvTimerManager. The QvTimer object itself is the handle; there are no ids.
//
// It fires in the first check whose game time exceeds beginTime_ by more than time_ (strictly), once.
// released_ is set only after the callback returns, so a callback that throws stays pending and is
// called again at the next check. Main thread only.
#pragma once
#include <any>
#include <functional>

class QvTimer {
 public:
  using TimerFunc = std::function<void(const std::any& obj)>;

  QvTimer(float time, TimerFunc func, std::any obj, float beginTime)
      : time_(time), func_(std::move(func)), obj_(std::move(obj)), beginTime_(beginTime) {}

  // True when the timer is finished and must be dropped; fires it when due at game time `now`.
  bool Update(float now);
  // Update at the engine's current game time.
  bool Update();
  void Release() { released_ = true; }
  // Calls the callback now (when set), then marks the timer released.
  void Execution();

  bool released_ = false;
  float time_;
  TimerFunc func_;
  std::any obj_;
  float beginTime_;
};
