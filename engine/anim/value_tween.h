// ValueTween<V>: a tween of one value from a start to an end (float, int, Vector2, Vector3), written
// through a setter. The start is read when the tween is made. From() swaps the ends and writes the new
// start at once, so the target jumps to the given value and runs back to where it stood.
// Ints round the eased value to the nearest whole number. Main thread only.
#pragma once
#include <cmath>
#include <functional>

#include "engine/anim/tween.h"
#include "engine/math/vector.h"

namespace engine {

template <class V>
V LerpUnclamped(const V& a, const V& b, float k) {
  if constexpr (std::is_same_v<V, int>)
    return static_cast<int>(std::lround(a + (b - a) * static_cast<double>(k)));
  else
    return a + (b - a) * k;
}

template <class V>
class ValueTween : public Tween {
 public:
  using Setter = std::function<void(V)>;
  // Use the functions of tweens.h; this is public for make_shared.
  ValueTween(const Object* target, V start, V end, float duration, Setter set)
      : Tween(target, duration), start_(start), end_(end), set_(std::move(set)) {}

  ValueTween& From() {
    std::swap(start_, end_);
    if (IsActive()) Apply(0);
    return *this;
  }
  V start() const { return start_; }
  V end() const { return end_; }

 protected:
  void Apply(float k) override { set_(LerpUnclamped(start_, end_, k)); }

 private:
  V start_, end_;
  Setter set_;
};

}  // namespace engine
