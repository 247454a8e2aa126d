/*
 * Evaluates keyed curves and gradients through one shared template, EvaluateKeys, which takes the
 * value member and the blend as arguments. It returns a default for no keys, holds the end values
 * outside the keys' span, and otherwise blends the two neighbours. Unsorted keys are sorted in a
 * copy, so the caller's list keeps its order.
 */
#include "engine/effects/curve.h"

#include <algorithm>

namespace engine {
namespace {

template <class K>
bool Sorted(const std::vector<K>& keys) {
  return std::is_sorted(keys.begin(), keys.end(), [](const K& a, const K& b) { return a.time < b.time; });
}

// Index of the last key at or before `t`, given t lies strictly inside the keys' span.
template <class K>
size_t Segment(const std::vector<K>& keys, float t) {
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const K& k) { return x < k.time; });
  return static_cast<size_t>(it - keys.begin()) - 1;
}

template <class K, class V, class Lerp>
V EvaluateKeys(const std::vector<K>& raw, float t, V none, V K::*field, Lerp lerp) {
  if (raw.empty()) return none;
  std::vector<K> copy;
  const std::vector<K>* keys = &raw;
  if (!Sorted(raw)) {
    copy = raw;
    // A stable sort keeps keys of equal time in their given order, which matters for steps: with
    // keys (0,0), (1,0), (1,5), (2,5), time 1 reads 5.
    std::stable_sort(copy.begin(), copy.end(), [](const K& a, const K& b) { return a.time < b.time; });
    keys = &copy;
  }
  const std::vector<K>& k = *keys;
  if (t <= k.front().time) return k.front().*field;
  if (t >= k.back().time) return k.back().*field;
  size_t i = Segment(k, t);
  const K& a = k[i];
  const K& b = k[i + 1];
  float span = b.time - a.time;
  // Time 1.5 between keys at 1 and 3 gives f = 0.25.
  float f = span > 0 ? (t - a.time) / span : 1.0f;
  return lerp(a.*field, b.*field, f);
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> k) : keys(std::move(k)) {}

void AnimationCurve::AddKey(float time, float value) {
  // A key at an existing time goes after it, so keys already in order stay in order.
  auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float x, const Keyframe& k) { return x < k.time; });
  keys.insert(it, Keyframe{time, value});
}

float AnimationCurve::Evaluate(const std::vector<Keyframe>& keys, float time) {
  return EvaluateKeys(keys, time, 0.0f, &Keyframe::value, [](float a, float b, float f) { return a + (b - a) * f; });
}

float AnimationCurve::duration() const {
  float d = 0;
  // Scans all keys, as they may be unsorted; starting from 0, the result is never negative.
  for (const Keyframe& k : keys) d = std::max(d, k.time);
  return d;
}

Color Gradient::Evaluate(float time) const {
  return EvaluateKeys(keys, time, Color::white(), &GradientKey::color,
                      [](Color a, Color b, float f) { return Color::Lerp(a, b, f); });
}

}  // namespace engine
