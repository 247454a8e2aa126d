// The world form of a collider that queries test, and the exact ray tests on it. Internal to physics.
#pragma once
#include <algorithm>
#include <cmath>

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

// Queries run the tests below once per shape: inline, so loops over thousands of shapes stay tight.

// Entry and exit parameters of the ray against an axis-aligned box; false when it misses the box.
// `axis` is the slab the ray entered last through (-1 when it never entered one).
inline bool RaySlabs(Vector3 o, Vector3 d, Vector3 lo, Vector3 hi, float& tEnter, float& tExit, int& axis) {
  const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
  const float los[3] = {lo.x, lo.y, lo.z}, his[3] = {hi.x, hi.y, hi.z};
  tEnter = -Mathf::Infinity;
  tExit = Mathf::Infinity;
  axis = -1;
  for (int i = 0; i < 3; ++i) {
    if (ds[i] == 0) {
      if (os[i] < los[i] || os[i] > his[i]) return false;
      continue;
    }
    float inv = 1.0f / ds[i];
    float t0 = (los[i] - os[i]) * inv, t1 = (his[i] - os[i]) * inv;
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > tEnter) {
      tEnter = t0;
      axis = i;
    }
    tExit = std::min(tExit, t1);
    if (tEnter > tExit) return false;
  }
  return true;
}

// Distance along `ray` (unit direction) to where it enters the shape, within [0, maxDistance]; false when it does not,
// or when the ray starts inside. `normal` is the outward unit normal there.
inline bool RayShape(const Ray& ray, const WorldShape& s, float maxDistance, float& distance, Vector3& normal) {
  if (s.kind == WorldShape::Box) {
    // The local direction keeps the world length per unit of t, so t is a world distance.
    Vector3 o = s.worldToLocal.MultiplyPoint3x4(ray.origin);
    Vector3 d = s.worldToLocal.MultiplyVector(ray.direction);
    float t0, t1;
    int axis;
    if (!RaySlabs(o, d, s.lo, s.hi, t0, t1, axis) || axis < 0 || t0 < 0 || t0 > maxDistance) return false;
    const float ds[3] = {d.x, d.y, d.z};
    float sign = ds[axis] > 0 ? -1.0f : 1.0f;
    // Normals go to world space through the transpose of the inverse.
    normal = Vector3(s.worldToLocal.at(axis, 0), s.worldToLocal.at(axis, 1), s.worldToLocal.at(axis, 2)) * sign;
    normal = normal.normalized();
    distance = t0;
    return true;
  }
  if (s.kind == WorldShape::Sphere) {
    Vector3 oc = ray.origin - s.lo;
    float c = oc.sqrMagnitude() - s.hi.x * s.hi.x;
    if (c < 0) return false;
    float b = Vector3::Dot(oc, ray.direction);
    if (b > 0) return false;
    float disc = b * b - c;
    if (disc < 0) return false;
    float t = -b - std::sqrt(disc);
    if (t < 0) t = 0;
    if (t > maxDistance) return false;
    distance = t;
    normal = (ray.GetPoint(t) - s.lo).normalized();
    return true;
  }
  return false;
}

}  // namespace detail
}  // namespace engine
