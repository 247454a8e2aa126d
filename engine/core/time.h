// Time: the frame loop's view of time, read by everyone without plumbing (static accessors).
//
// Scaled game time advances by the real frame delta (capped by maximumDeltaTime) times timeScale;
// unscaled time by the capped real delta; realtimeSinceStartup is the clock's time, uncapped.
// Inside FixedUpdate, deltaTime reads fixedDeltaTime and time reads fixedTime. Values are written by the Player only.
// Main thread only. Reset() restores the start-up state (the Player does this; tests may too).
#pragma once

namespace engine {

class Time {
 public:
  static float time();  // scaled seconds since start-up
  static double timeAsDouble();
  static float deltaTime();  // scaled delta of this frame (fixedDeltaTime inside FixedUpdate)
  static float unscaledTime();
  static double unscaledTimeAsDouble();
  static float unscaledDeltaTime();
  static float realtimeSinceStartup();  // the clock's seconds, not capped, not scaled
  static double realtimeSinceStartupAsDouble();
  static int frameCount();  // frames begun; 1 during the first frame
  static float timeScale();
  static void set_timeScale(float scale);  // negative values are refused (error logged)
  static float fixedDeltaTime();
  static void set_fixedDeltaTime(float step);  // must be > 0
  static float fixedTime();                    // scaled time of the current/last fixed step
  static float maximumDeltaTime();
  static void set_maximumDeltaTime(float cap);
  static float timeSinceLevelLoad();
  static bool inFixedTimeStep();

  static void Reset();
};

namespace detail {
// The mutable state behind Time; the Player's frame loop writes it.
struct TimeState {
  double time = 0, unscaledTime = 0, realtime = 0, fixedTime = 0, levelLoadTime = 0;
  double deltaTime = 0, unscaledDeltaTime = 0;
  int frameCount = 0;
  float timeScale = 1.0f, fixedDeltaTime = 0.02f, maximumDeltaTime = 1.0f / 3.0f;
  bool inFixedStep = false;
};
TimeState& TimeStateRef();
}  // namespace detail

}  // namespace engine
