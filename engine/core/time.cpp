/*
 * Answers every time query from one shared TimeState, which the frame loop writes through
 * TimeStateRef(). Seconds are kept as doubles and narrowed to float only on return, so long
 * sessions lose no precision in the stored totals. The setters reject bad values with an error and
 * leave the old value in place.
 */
#include "engine/core/time.h"

#include "engine/core/log.h"

namespace engine {

namespace detail {
TimeState& TimeStateRef() {
  // Built on the first call, so it is ready even for code running during static initialization.
  static TimeState s;
  return s;
}
}  // namespace detail

namespace {
detail::TimeState& S() { return detail::TimeStateRef(); }
}  // namespace

// Switches to fixedTime during a fixed step, whereas timeAsDouble() reads the frame's scaled time
// even then.
float Time::time() { return static_cast<float>(S().inFixedStep ? S().fixedTime : S().time); }
double Time::timeAsDouble() { return S().time; }
float Time::deltaTime() { return S().inFixedStep ? S().fixedDeltaTime : static_cast<float>(S().deltaTime); }
float Time::unscaledTime() { return static_cast<float>(S().unscaledTime); }
double Time::unscaledTimeAsDouble() { return S().unscaledTime; }
float Time::unscaledDeltaTime() { return static_cast<float>(S().unscaledDeltaTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(S().realtime); }
double Time::realtimeSinceStartupAsDouble() { return S().realtime; }
int Time::frameCount() { return S().frameCount; }
float Time::timeScale() { return S().timeScale; }
float Time::fixedDeltaTime() { return S().fixedDeltaTime; }
float Time::fixedTime() { return static_cast<float>(S().fixedTime); }
float Time::maximumDeltaTime() { return S().maximumDeltaTime; }
float Time::timeSinceLevelLoad() { return static_cast<float>(S().time - S().levelLoadTime); }
bool Time::inFixedTimeStep() { return S().inFixedStep; }

void Time::set_timeScale(float scale) {
  // Written as a negated comparison so that NaN is refused too; zero is accepted.
  if (!(scale >= 0)) {
    Log::Error("Time.timeScale must be a non-negative number");
    return;
  }
  S().timeScale = scale;
}

void Time::set_fixedDeltaTime(float step) {
  if (!(step > 0)) {
    Log::Error("Time.fixedDeltaTime must be greater than zero");
    return;
  }
  S().fixedDeltaTime = step;
}

void Time::set_maximumDeltaTime(float cap) {
  if (!(cap > 0)) {
    Log::Error("Time.maximumDeltaTime must be greater than zero");
    return;
  }
  S().maximumDeltaTime = cap;
}

void Time::Reset() { S() = detail::TimeState{}; }

}  // namespace engine
