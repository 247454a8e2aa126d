// Ease: the 36 standard easing curves, numbered as scripts pass them (the values are part of the script
// API: never renumber).
//
// Every curve maps 0 to 0 and 1 to 1; Elastic and Back overshoot in between, Flash oscillates. The Flash
// forms flash kFlashHalfWaves times: a triangle wave rising, falling and rising again, over the linear
// progress (Flash), growing in (InFlash), settling out (OutFlash) or strongest in the middle (InOutFlash).
// Unset evaluates as kDefaultEase. Pure functions; any thread.
#pragma once

namespace engine {

enum class Ease {
  Unset = 0,
  Linear = 1,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InElastic,
  OutElastic,
  InOutElastic,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
  Flash,
  InFlash,
  OutFlash,
  InOutFlash,
};
inline constexpr int kEaseCount = 36;
// What a tween uses when no ease is set.
inline constexpr Ease kDefaultEase = Ease::OutQuad;
inline constexpr int kFlashHalfWaves = 3;

// The eased progress at t in [0, 1] (t is clamped).
float Evaluate(Ease ease, float t);
// The ease numbered `id`; numbers outside 0..35 give Unset.
Ease EaseFromInt(int id);

}  // namespace engine
