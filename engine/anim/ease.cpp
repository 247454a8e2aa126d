/*
 * Turns linear progress into eased progress through one switch on the curve. Most families are
 * written once as an In form, from which the Out and InOut templates derive the rest by mirroring;
 * Bounce starts from its Out form instead, and Elastic has both written directly. The helpers
 * expect the t in [0, 1] that Evaluate's clamp gives them.
 */
#include "engine/anim/ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;
// InOut halves its In curve, overshoot included, so InOutBack starts from a larger constant.
constexpr float kBackInOut = kBack * 1.525f;
constexpr float kElasticPeriod = 0.3f;

float OutBounce(float t) {
  // Four parabolas that meet at 1 on their borders: at t = 1 / 2.75 the first gives 7.5625 /
  // 7.5625 = 1. The later ones have their low points at 0.75, 0.9375 and 0.984375, so each bounce
  // is shallower.
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) return t -= 1.5f / d, n * t * t + 0.75f;
  if (t < 2.5f / d) return t -= 2.25f / d, n * t * t + 0.9375f;
  return t -= 2.625f / d, n * t * t + 0.984375f;
}

float InElastic(float t) {
  // The ends are returned directly because the formula gives about -0.0005 at t = 0, not 0.
  if (t <= 0 || t >= 1) return t;
  constexpr float s = kElasticPeriod / 4;
  return -std::pow(2.0f, 10 * (t - 1)) * std::sin((t - 1 - s) * (2 * kPi) / kElasticPeriod);
}

float OutElastic(float t) {
  if (t <= 0 || t >= 1) return t;
  constexpr float s = kElasticPeriod / 4;
  return std::pow(2.0f, -10 * t) * std::sin((t - s) * (2 * kPi) / kElasticPeriod) + 1;
}

// Rises on even half-waves, falls on odd ones; 0 at 0 and 1 at kFlashHalfWaves (odd).
float FlashWave(float t) {
  float x = t * kFlashHalfWaves;
  // The cap keeps t = 1 on the last rising wave, with f = 1. At t = 0.5, x is 1.5 and k is 1, a
  // falling wave at 1 - 0.5 = 0.5.
  int k = std::min(static_cast<int>(x), kFlashHalfWaves - 1);
  float f = x - static_cast<float>(k);
  return (k % 2 == 0) ? f : 1 - f;
}

// In, Out and InOut forms of a curve given by its In form.
template <float (*In)(float)>
float Out(float t) {
  return 1 - In(1 - t);
}
template <float (*In)(float)>
float InOut(float t) {
  // Each half runs the curve at double speed and half height, the second one mirrored. With
  // InQuad, 0.25 gives 0.25 / 2 = 0.125 and 0.75 gives 1 - 0.125 = 0.875.
  return t < 0.5f ? In(2 * t) / 2 : 1 - In(2 - 2 * t) / 2;
}

float InSine(float t) { return 1 - std::cos(t * kPi / 2); }
float InQuad(float t) { return t * t; }
float InCubic(float t) { return t * t * t; }
float InQuart(float t) { return t * t * t * t; }
float InQuint(float t) { return t * t * t * t * t; }
float InExpo(float t) { return t <= 0 ? 0 : std::pow(2.0f, 10 * (t - 1)); }
float InCirc(float t) { return 1 - std::sqrt(std::max(0.0f, 1 - t * t)); }
float InBack(float t) { return t * t * ((kBack + 1) * t - kBack); }
float InBackWide(float t) { return t * t * ((kBackInOut + 1) * t - kBackInOut); }
float InBounce(float t) { return 1 - OutBounce(1 - t); }

}  // namespace

float Evaluate(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (ease) {
    // The recursion stops after one level as long as kDefaultEase is not Unset itself.
    case Ease::Unset: return Evaluate(kDefaultEase, t);
    case Ease::Linear: return t;
    case Ease::InSine: return InSine(t);
    case Ease::OutSine: return Out<InSine>(t);
    case Ease::InOutSine: return InOut<InSine>(t);
    case Ease::InQuad: return InQuad(t);
    case Ease::OutQuad: return Out<InQuad>(t);
    case Ease::InOutQuad: return InOut<InQuad>(t);
    case Ease::InCubic: return InCubic(t);
    case Ease::OutCubic: return Out<InCubic>(t);
    case Ease::InOutCubic: return InOut<InCubic>(t);
    case Ease::InQuart: return InQuart(t);
    case Ease::OutQuart: return Out<InQuart>(t);
    case Ease::InOutQuart: return InOut<InQuart>(t);
    case Ease::InQuint: return InQuint(t);
    case Ease::OutQuint: return Out<InQuint>(t);
    case Ease::InOutQuint: return InOut<InQuint>(t);
    // 2^(10(t-1)) is not 0 at t = 0; the ends are pinned so every curve starts at 0 and ends at 1.
    case Ease::InExpo: return t >= 1 ? 1 : InExpo(t);
    case Ease::OutExpo: return t <= 0 ? 0 : Out<InExpo>(t);
    case Ease::InOutExpo: return t <= 0 || t >= 1 ? t : InOut<InExpo>(t);
    case Ease::InCirc: return InCirc(t);
    case Ease::OutCirc: return Out<InCirc>(t);
    case Ease::InOutCirc: return InOut<InCirc>(t);
    case Ease::InElastic: return InElastic(t);
    case Ease::OutElastic: return OutElastic(t);
    case Ease::InOutElastic: return InOut<InElastic>(t);
    case Ease::InBack: return InBack(t);
    case Ease::OutBack: return Out<InBack>(t);
    case Ease::InOutBack: return InOut<InBackWide>(t);
    case Ease::InBounce: return InBounce(t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce: return InOut<InBounce>(t);
    case Ease::Flash: return FlashWave(t);
    case Ease::InFlash: return FlashWave(t) * t;
    case Ease::OutFlash: return FlashWave(t) + (1 - FlashWave(t)) * t;
    case Ease::InOutFlash: return t + (FlashWave(t) - t) * std::sin(t * kPi);
  }
  // Reached only by a value outside the enumeration, which then acts as Linear.
  return t;
}

Ease EaseFromInt(int id) { return id >= 0 && id < kEaseCount ? static_cast<Ease>(id) : Ease::Unset; }

}  // namespace engine
