// The world form of a collider that queries test, and the exact ray tests on it. Internal to physics.
#pragma once
#include "engine/math/math.h"

namespace engine {

class Collider;

namespace detail {

struct Aabb {
  Vector3 min, max;
};

// Only what a query reads per shape, so a query over many walks little memory.
struct WorldShape {
  // Box: the ray goes into local space through worldToLocal and meets [lo, hi] there.
  // Sphere: centre lo and radius hi.x, in world space.
  Matrix4x4 worldToLocal;
  Vector3 lo, hi;
  enum Kind : int { Box, Sphere, Empty } kind = Empty;
  int layer = 0;
};

struct PlacedShape {
  WorldShape shape;
  Collider* collider = nullptr;
  Aabb bounds;
};

// The collider as it stands now; Empty for a box of no volume.
PlacedShape MakeWorldShape(const Collider& c);

// The ray with a unit direction; false for a zero or non-finite direction or a non-finite origin.
bool UnitRay(const Ray& ray, Ray& out);

// Distance along `ray` (unit direction) to where it enters the shape, within [0, maxDistance]; false when it does not,
// or when the ray starts inside. `normal` is the outward unit normal there.
bool RayShape(const Ray& ray, const WorldShape& s, float maxDistance, float& distance, Vector3& normal);

// Entry and exit parameters of the ray against an axis-aligned box; false when it misses the box.
// `axis` is the slab the ray entered last through (-1 when it never entered one).
bool RaySlabs(Vector3 o, Vector3 d, Vector3 lo, Vector3 hi, float& tEnter, float& tExit, int& axis);

}  // namespace detail
}  // namespace engine
