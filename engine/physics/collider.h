// Collider, BoxCollider, SphereCollider: the shapes ray casts hit (physics.h). No dynamics: colliders
// exist to be picked.
//
// A collider takes part in queries while it is enabled and its object is active in the hierarchy; it
// is placed by its object's world transform. A box is exact under any rotation and scale (the ray is
// tested in the box's own space); a sphere stays a sphere, its radius scaled by the largest component
// of the lossy scale. A box under a zero scale has no volume and is never hit.
// Main thread only.
#pragma once
#include "engine/core/behaviour.h"
#include "engine/math/math.h"

namespace engine {

struct RaycastHit;
namespace detail {
struct PhysicsRegistry;
}

class Collider : public Behaviour {
 public:
  ~Collider() override;

  // Tests the ray against this collider alone, whatever its layer and active state, with the rules of
  // Physics::Raycast (a ray that starts inside misses).
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

 protected:
  // Registers the collider types, so Instantiate can copy colliders made in code.
  Collider();
  // Tells the queries that the shape changed.
  static void ShapeChanged();
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend struct detail::PhysicsRegistry;
  int registryIndex_ = -1;  // place among the colliders taking part in queries
};

class BoxCollider : public Collider {
 public:
  Vector3 center() const { return center_; }
  void set_center(Vector3 c);
  // Full edge lengths in the object's local space; negative lengths count as their magnitude.
  Vector3 size() const { return size_; }
  void set_size(Vector3 s);

 private:
  Vector3 center_;
  Vector3 size_ = Vector3::one();
};

class SphereCollider : public Collider {
 public:
  Vector3 center() const { return center_; }
  void set_center(Vector3 c);
  // Negative radii count as their magnitude.
  float radius() const { return radius_; }
  void set_radius(float r);

 private:
  Vector3 center_;
  float radius_ = 0.5f;
};

}  // namespace engine
