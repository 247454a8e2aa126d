// PathTween: moves a transform's local position along a linear path (straight segments in full 3D)
// from where it stands through the given points in order, at constant speed along the path's length.
// `resolution` is the number of samples per segment of the length table; straight segments make every
// sample exact, so it only matters to curved paths, which this library does not offer.
// Bound to the transform. Main thread only.
#pragma once
#include <memory>
#include <vector>

#include "engine/anim/tween.h"
#include "engine/math/vector.h"

namespace engine {

class Transform;

class PathTween : public Tween {
 public:
  static constexpr int kDefaultResolution = 10;
  // Use TweenLocalPath; this is public for make_shared.
  PathTween(Transform& target, std::vector<Vector3> points, float duration, int resolution);
  // The point at `distance` along the path from its start (clamped to the path).
  Vector3 PointAt(float distance) const;
  float length() const { return lengths_.empty() ? 0 : lengths_.back(); }

 protected:
  void Apply(float k) override;

 private:
  Transform* target_;
  std::vector<Vector3> samples_;  // the start, then `resolution` samples per segment
  std::vector<float> lengths_;    // distance from the start to each sample
};

std::shared_ptr<PathTween> TweenLocalPath(Transform& target, std::vector<Vector3> points, float duration,
                                          int resolution = PathTween::kDefaultResolution);

}  // namespace engine
