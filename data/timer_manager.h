// TimerManager: the scripts' interval timer service. Every interval it serves each registered record
// (calls its target's TimerUpdate) that is neither stopped nor marked for deletion, then drops the
// records marked for deletion.
//
// The repeating call is the engine's timed call on game time: StartTimer schedules Run for this frame's
// timed calls and then every second (starting again replaces the schedule); the rate is taken when it
// starts, so writing Interval afterwards changes the field only. Records are shared: scripts keep theirs
// to stop, resume or remove it, and the target must stay alive while its record is in the list.
// Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"

class ITimerBehaviour {
 public:
  virtual ~ITimerBehaviour() = default;
  virtual void TimerUpdate() = 0;
};

struct TimerInfo {
  int64_t tick = 0;  // times served
  bool stop = false;
  bool delete_ = false;  // script-visible as "delete"
  ITimerBehaviour* target = nullptr;
  std::string className;

  TimerInfo(std::string className, ITimerBehaviour* target) : target(target), className(std::move(className)) {}
};

class TimerManager : public engine::Behaviour {
 public:
  float Interval() const { return interval_; }
  void SetInterval(float seconds) { interval_ = seconds; }

  // Sets the interval to 1 second and (re)starts the repeating Run; `value` is not used.
  void StartTimer(float value);
  void StopTimer();

  // Appends the record unless the list holds it already.
  void AddTimerEvent(const std::shared_ptr<TimerInfo>& info);
  // Each of these acts only on a record the list holds.
  void RemoveTimerEvent(const std::shared_ptr<TimerInfo>& info);  // sets delete
  void StopTimerEvent(const std::shared_ptr<TimerInfo>& info);    // sets stop
  void ResumeTimerEvent(const std::shared_ptr<TimerInfo>& info);  // clears delete; a stopped one stays stopped

  // One interval's work (what the repeating call runs).
  void Run();

  const std::vector<std::shared_ptr<TimerInfo>>& objects() const { return objects_; }

 protected:
  // Runs StartTimer.
  void Start() override;

 private:
  bool Holds(const std::shared_ptr<TimerInfo>& info) const;

  float interval_ = 0;
  std::vector<std::shared_ptr<TimerInfo>> objects_;
};
