#include "services/qv_timer_manager.h"

#include "engine/core/time.h"

void QvTimerManager::Awake() { m_instance = this; }

void QvTimerManager::Update() { Tick(engine::Time::time()); }

QvTimer* QvTimerManager::SetTimer(float _time, QvTimer::TimerFunc _func) {
  return SetTimer(_time, std::move(_func), {});
}

QvTimer* QvTimerManager::SetTimer(float _time, QvTimer::TimerFunc _func, std::any _obj) {
  m_listTimer.push_back(std::make_unique<QvTimer>(_time, std::move(_func), std::move(_obj), engine::Time::time()));
  return m_listTimer.back().get();
}

void QvTimerManager::ReleaseTimer(QvTimer* _timer) {
  // A handle kept past its timer's drop must not be touched: only timers still listed are released.
  for (const auto& t : m_listTimer) {
    if (t.get() == _timer) t->Release();
  }
}

void QvTimerManager::Tick(float now) {
  // The length is read again at every step: callbacks may append timers.
  for (size_t i = 0; i < m_listTimer.size();) {
    if (m_listTimer[i]->Update(now)) {
      m_listTimer.erase(m_listTimer.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}
