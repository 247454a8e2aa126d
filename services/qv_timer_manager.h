// QvTimerManager: the component that checks every pending QvTimer once per frame (game time, so timers
// stand still while the time scale is 0). The start-up attaches one to the manager host object.
//
// Timers are owned by the manager; the returned pointer is the handle and stays valid until the timer
// has been dropped (the frame after it fired or was released). Pending timers are lost when the manager
// is destroyed. A timer added by a callback during the walk is visited in the same walk, with elapsed 0.
// Main thread only.
#pragma once
#include <any>
#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "services/qv_timer.h"

class QvTimerManager : public engine::Behaviour {
 public:
  // The manager most recently created; none once it is destroyed.
  static QvTimerManager* Instance() { return m_instance.get(); }

  QvTimer* SetTimer(float _time, QvTimer::TimerFunc _func);
  QvTimer* SetTimer(float _time, QvTimer::TimerFunc _func, std::any _obj);
  // The timer is dropped at the next walk without being called; a handle already dropped is ignored.
  void ReleaseTimer(QvTimer* _timer);

  // One walk over the timers at game time `now` (what Update does each frame).
  void Tick(float now);
  size_t PendingCount() const { return m_listTimer.size(); }
  // The pending timers in the order they are checked (tools read them; main thread).
  const std::vector<std::unique_ptr<QvTimer>>& timers() const { return m_listTimer; }

 protected:
  void Awake() override;
  void Update() override;

 private:
  std::vector<std::unique_ptr<QvTimer>> m_listTimer;
  static inline engine::Ref<QvTimerManager> m_instance;
};
