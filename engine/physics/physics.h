// Physics: ray casts against the enabled colliders of active objects (collider.h), nearest hit first.
//
// Rules every query keeps:
//   - a ray that starts inside a collider does not hit that collider (only colliders it enters count);
//     a ray starting on a surface hits it at distance 0;
//   - hits farther than maxDistance are ignored; a negative or NaN maxDistance, a zero or non-finite
//     direction, or a non-finite origin hits nothing (the direction need not be of unit length);
//   - only colliders whose object's layer is in layerMask take part.
// World shapes are cached. The first query after a change brings the cache up to date: colliders
// added, removed, enabled, disabled or reshaped rebuild it; moved transforms recompute only the shapes
// below them (and refit the tree); layer changes only re-read layers. Past a few dozen colliders the shapes sit in
// a bounding-volume tree, so a query visits only what the ray passes near. Main thread only.
#pragma once
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/math/mathf.h"

namespace engine {

class Collider;
class GameObject;
class Transform;

struct RaycastHit {
  Ref<Collider> collider;
  Vector3 point;
  Vector3 normal;  // unit, pointing out of the surface hit
  float distance = 0;
  Transform* transform() const;
  GameObject* gameObject() const;
};

class Physics {
 public:
  static constexpr int IgnoreRaycastLayer = 1 << 2;
  static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
  static constexpr int AllLayers = -1;

  // Nearest hit into `hit`; false (and `hit` untouched) when nothing is hit.
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                      int layerMask = DefaultRaycastLayers);
  static bool Raycast(const Ray& ray, float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers);

  // The tree is used from this many colliders on (0: always; a huge value: never, every query tests
  // each collider in turn). Benchmarks and tests compare both.
  static int broadPhaseMinColliders();
  static void set_broadPhaseMinColliders(int n);
};

}  // namespace engine
