/*
 * Holds the step change of the virtual clock and the steady-clock reading and sleeping of the real
 * one.
 */
#include "engine/core/clock.h"

#include <chrono>
#include <thread>

namespace engine {

void VirtualClock::set_step(double s) {
  // Re-base so Now() stays continuous when the step changes mid-run.
  extra_ = Now();
  // Now() had to be read first: ten frames of 0.5 s put 5 in extra_, and the count restarts from
  // there.
  frames_ = 0;
  step_ = s;
}

namespace {
long long SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

SystemClock::SystemClock() : start_ns_(SteadyNs()) {}

double SystemClock::Now() const { return static_cast<double>(SteadyNs() - start_ns_) * 1e-9; }

void SystemClock::SleepUntil(double t) {
  double wait = t - Now();
  if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

}  // namespace engine
