/*
 * Counts timers down and fires each callback once. The manager puts new timers at the front of its
 * list and walks from the back, dropping every timer whose Update returns true.
 */
#include "services/one_time_timer.h"

#include <iterator>
#include <stdexcept>

std::function<void()> OneTimeTimer::Start(float duration, QvDelegate<> callback) {
  isRunning_ = true;
  countDown_ = duration;
  if (!signal_->IsEmpty()) throw std::logic_error("一次性的定时器，回调非空");
  signal_->Connect(std::move(callback));
  std::weak_ptr<OneTimeTimer> self = weak_from_this();
  // The weak pointer keeps a stored cancel function from holding the timer alive.
  return [self] {
    if (auto timer = self.lock()) timer->Clear();
  };
}

void OneTimeTimer::Clear() {
  isRunning_ = false;
  countDown_ = 0;
  signal_->Clear();
}

bool OneTimeTimer::Update(float delta) {
  if (!isRunning_) return true;
  countDown_ -= delta;
  // With duration 2.5 and delta 1 the count goes 1.5, 0.5, -0.5, so the third call fires; a
  // duration of 0 fires on the first.
  if (countDown_ > 0) return false;
  isRunning_ = false;
  countDown_ = 0;
  signal_->Call();
  return true;
}

std::shared_ptr<OneTimeTimer> OneTimeTimerManager::Start(float t, QvDelegate<> callback) {
  auto timer = OneTimeTimer::Create();
  timerList_.push_front(timer);
  timer->Start(t, std::move(callback));
  return timer;
}

void OneTimeTimerManager::Update() {
  if (timerList_.empty()) return;
  const float delta = scale_;
  const auto first = timerList_.begin();
  // Nodes stay valid while callbacks push new timers to the front, outside the walked range.
  for (auto it = std::prev(timerList_.end()); it != first;) {
    auto before = std::prev(it);
    auto timer = *it;
    if (timer->Update(delta)) timerList_.erase(it);
    it = before;
  }
  // The front node is handled apart because stepping back from it would leave the list, or reach
  // timers that callbacks have just added.
  auto timer = *first;
  if (timer->Update(delta)) timerList_.erase(first);
}
