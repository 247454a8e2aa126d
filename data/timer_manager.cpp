/*
 * Keeps the timer records in the order they were added and serves them from a repeating call.
 * Removing, stopping and resuming only set flags on a record in the list; Run alone erases, after
 * its serving walk, so a target may remove any record from inside TimerUpdate.
 */
#include "data/timer_manager.h"

#include <algorithm>

#include "data/data_types.h"

void TimerManager::Start() { StartTimer(1.0f); }

void TimerManager::StartTimer(float value) {
  (void)value;
  interval_ = 1.0f;
  RegisterDataTypes();  // the repeating call finds Run by name
  // Without the cancel, a second start would leave two schedules and serve the records twice a
  // second.
  CancelInvoke("Run");
  InvokeRepeating("Run", 0, interval_);
}

void TimerManager::StopTimer() { CancelInvoke("Run"); }

bool TimerManager::Holds(const std::shared_ptr<TimerInfo>& info) const {
  return info && std::find(objects_.begin(), objects_.end(), info) != objects_.end();
}

void TimerManager::AddTimerEvent(const std::shared_ptr<TimerInfo>& info) {
  if (info && !Holds(info)) objects_.push_back(info);
}

void TimerManager::RemoveTimerEvent(const std::shared_ptr<TimerInfo>& info) {
  if (Holds(info)) info->delete_ = true;
}

void TimerManager::StopTimerEvent(const std::shared_ptr<TimerInfo>& info) {
  if (Holds(info)) info->stop = true;
}

void TimerManager::ResumeTimerEvent(const std::shared_ptr<TimerInfo>& info) {
  if (Holds(info)) info->delete_ = false;
}

void TimerManager::Run() {
  // By index: a target may add records while it is served; they are served in this same walk.
  for (size_t i = 0; i < objects_.size(); ++i) {
    // A copy, since a record added by TimerUpdate may reallocate the vector.
    std::shared_ptr<TimerInfo> info = objects_[i];
    if (info->delete_ || info->stop) continue;
    if (info->target != nullptr) info->target->TimerUpdate();
    ++info->tick;
  }
  // Backwards, so an erase does not shift the indexes still to visit.
  for (size_t i = objects_.size(); i-- > 0;) {
    if (objects_[i]->delete_) objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}
