// Clock: where the frame loop reads real time from. Injected into the Player so tests are deterministic.
//
// VirtualClock advances a fixed step each frame and never sleeps ("run 120 frames" is exact);
// SystemClock reads the steady clock and really sleeps for frame pacing.
// Main thread only.
#pragma once
#include <memory>

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since the clock was made; monotonic.
  virtual double Now() const = 0;
  // Called by the Player at the start of each frame, before Now() is read.
  virtual void BeginFrame() {}
  // Blocks until Now() >= t (frame pacing). Returns at once when t has passed.
  virtual void SleepUntil(double t) = 0;
  // False for clocks that never block; the Player skips pacing for them.
  virtual bool IsReal() const = 0;
};

class VirtualClock : public Clock {
 public:
  explicit VirtualClock(double stepSeconds = 1.0 / 60.0) : step_(stepSeconds) {}
  // Now() is frames * step, not a running sum, so exact multiples stay exact.
  double Now() const override { return static_cast<double>(frames_) * step_ + extra_; }
  void BeginFrame() override { ++frames_; }
  void SleepUntil(double) override {}
  bool IsReal() const override { return false; }

  double step() const { return step_; }
  void set_step(double s);
  // Adds a one-off gap (a hitch) before the next frame.
  void Advance(double seconds) { extra_ += seconds; }

 private:
  double step_;
  long long frames_ = 0;
  double extra_ = 0;
};

class SystemClock : public Clock {
 public:
  SystemClock();
  double Now() const override;
  void SleepUntil(double t) override;
  bool IsReal() const override { return true; }

 private:
  long long start_ns_;
};

}  // namespace engine
