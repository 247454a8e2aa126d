// OneTimeTimer: a count-down that fires its callback once. OneTimeTimerManager: advances its timers by a
// fixed amount per Update and drops those that fired or stopped running.
//
// The manager does not read a clock: each Update advances every timer by Scale (default 1), so an owner
// that ticks every frame and wants seconds sets Scale to its tick length. Timers are shared (the manager's
// list and waits hold them); make them with OneTimeTimer::Create or OneTimeTimerManager::Start.
// Errors thrown by callbacks reach the caller of Update. Single thread, no locking.
#pragma once
#include <functional>
#include <list>
#include <memory>

#include "services/one_time_signal.h"

class OneTimeTimer : public std::enable_shared_from_this<OneTimeTimer> {
 public:
  static std::shared_ptr<OneTimeTimer> Create() { return std::shared_ptr<OneTimeTimer>(new OneTimeTimer()); }

  // Runs the timer for `duration` units. Throws when a callback from an earlier start is still connected.
  // Returns a cancel function that does what Clear does (nothing once the timer is gone).
  std::function<void()> Start(float duration, QvDelegate<> callback);
  void Clear();
  bool Pause() const { return !isRunning_; }
  void Pause(bool value) { isRunning_ = !value; }
  // True when the timer is done (fired, cleared or paused) and its owner should drop it.
  bool Update(float delta);

  bool IsRunning() const { return isRunning_; }
  float CountDown() const { return countDown_; }

 private:
  OneTimeTimer() = default;

  bool isRunning_ = false;
  float countDown_ = 0;
  std::shared_ptr<OneTimeSignal<>> signal_ = std::make_shared<OneTimeSignal<>>();
};

class OneTimeTimerManager {
 public:
  std::shared_ptr<OneTimeTimer> Start(float t, QvDelegate<> callback);
  // Advances every timer by Scale, oldest first; timers started meanwhile wait for the next Update.
  void Update();
  float Scale() const { return scale_; }
  void Scale(float value) { scale_ = value; }
  std::size_t Count() const { return timerList_.size(); }

 private:
  std::list<std::shared_ptr<OneTimeTimer>> timerList_;  // newest first
  float scale_ = 1;
};
