/*
 * Compares elapsed game time with the delay: a timer of 2 begun at 10 still waits at 12 and fires
 * at 12.1.
 */
#include "services/qv_timer.h"

#include "engine/core/time.h"

bool QvTimer::Update(float now) {
  if (released_) return true;
  if (time_ < now - beginTime_) {
    Execution();
    return true;
  }
  return false;
}

bool QvTimer::Update() { return Update(engine::Time::time()); }

void QvTimer::Execution() {
  if (func_) func_(obj_);
  released_ = true;
}
