/*
 * Bakes the path at construction into two parallel lists, points and running lengths; each step
 * turns eased progress into a distance and looks it up there. The start is fixed when the tween is
 * made, not at its first step.
 */
#include "engine/anim/path_tween.h"

#include <algorithm>

#include "engine/anim/tween_runner.h"
#include "engine/core/transform.h"

namespace engine {

PathTween::PathTween(Transform& target, std::vector<Vector3> points, float duration, int resolution)
    : Tween(&target, duration), target_(&target) {
  // At least one sample per segment keeps the division below valid and puts every given point in
  // the table.
  resolution = std::max(1, resolution);
  Vector3 from = target.localPosition();
  samples_.reserve(points.size() * resolution + 1);
  lengths_.reserve(samples_.capacity());
  samples_.push_back(from);
  lengths_.push_back(0);
  for (const Vector3& to : points) {
    for (int s = 1; s <= resolution; ++s) {
      Vector3 p = from + (to - from) * (static_cast<float>(s) / resolution);
      lengths_.push_back(lengths_.back() + Vector3::Distance(samples_.back(), p));
      samples_.push_back(p);
    }
    from = to;
  }
}

Vector3 PathTween::PointAt(float distance) const {
  if (distance <= 0 || samples_.size() == 1) return samples_.front();
  if (distance >= length()) return samples_.back();
  // Finds the first sample beyond the distance; the returns above keep i inside the list. Lengths
  // 0, 5, 10 and distance 7 give i = 2 and f = 2 / 5 = 0.4.
  size_t i = std::upper_bound(lengths_.begin(), lengths_.end(), distance) - lengths_.begin();  // >= 1
  float span = lengths_[i] - lengths_[i - 1];
  float f = span > 0 ? (distance - lengths_[i - 1]) / span : 1;
  return samples_[i - 1] + (samples_[i] - samples_[i - 1]) * f;
}

// Overshooting eases stop at the path's ends: past them the path has no direction to go on in.
void PathTween::Apply(float k) { target_->set_localPosition(PointAt(k * length())); }

std::shared_ptr<PathTween> TweenLocalPath(Transform& target, std::vector<Vector3> points, float duration,
                                          int resolution) {
  auto t = std::make_shared<PathTween>(target, std::move(points), duration, resolution);
  TweenRunner::Add(t);
  return t;
}

}  // namespace engine
