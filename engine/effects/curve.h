// Curves and gradients keyed over time, the values effect components and particles animate by.
//
// AnimationCurve: (time, value) keys in time order, linear between keys, held at the ends; an empty curve
// reads 0. Gradient: colour keys likewise (alpha travels with the colour). MinMaxCurve: a constant, or a
// value picked uniformly between two constants. All are plain values, copied freely; templates set them
// through the type registry ("keys": [{"time": 0, "value": 1}, ...]).
#pragma once
#include <vector>

#include "engine/math/color.h"

namespace engine {

struct Keyframe {
  float time = 0;
  float value = 0;
};

struct AnimationCurve {
  std::vector<Keyframe> keys;

  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> k);
  static AnimationCurve Constant(float t0, float t1, float v) { return AnimationCurve({{t0, v}, {t1, v}}); }
  static AnimationCurve Linear(float t0, float v0, float t1, float v1) { return AnimationCurve({{t0, v0}, {t1, v1}}); }

  // Keys need not arrive sorted (templates); evaluation sorts a copy once per change.
  void AddKey(float time, float value);
  float Evaluate(float time) const { return Evaluate(keys, time); }
  static float Evaluate(const std::vector<Keyframe>& keys, float time);
  // Time of the last key (0 for an empty curve).
  float duration() const;
};

struct GradientKey {
  float time = 0;
  Color color = Color::white();
};

struct Gradient {
  std::vector<GradientKey> keys;  // empty: white
  Color Evaluate(float time) const;
};

enum class MinMaxMode { Constant, TwoConstants };

struct MinMaxCurve {
  MinMaxMode mode = MinMaxMode::Constant;
  float constantMin = 0;
  float constantMax = 0;  // the constant in Constant mode

  MinMaxCurve() = default;
  MinMaxCurve(float c) : constantMax(c) {}  // NOLINT: a number is a constant curve
  MinMaxCurve(float lo, float hi) : mode(MinMaxMode::TwoConstants), constantMin(lo), constantMax(hi) {}
  // `t` in [0, 1): where between the two constants (ignored for a constant).
  float Pick(float t) const {
    return mode == MinMaxMode::Constant ? constantMax : constantMin + (constantMax - constantMin) * t;
  }
};

}  // namespace engine
