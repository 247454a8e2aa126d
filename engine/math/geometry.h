// Ray and Plane for picking and screen-to-world conversions.
#pragma once
#include <cmath>

#include "engine/math/vector.h"

namespace engine {

struct Ray {
  Vector3 origin;
  Vector3 direction;  // normalized
  Ray() = default;
  Ray(Vector3 o, Vector3 d) : origin(o), direction(d.normalized()) {}
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct Plane {
  Vector3 normal{0, 0, 1};
  float distance = 0;  // plane: dot(normal, p) + distance = 0
  Plane() = default;
  Plane(Vector3 n, Vector3 point) : normal(n.normalized()), distance(-Vector3::Dot(normal, point)) {}
  // Distance along the ray to the plane, or nullopt-like false when parallel or behind.
  bool Raycast(const Ray& ray, float& enter) const {
    float d = Vector3::Dot(ray.direction, normal);
    if (std::fabs(d) < 1e-7f) {
      enter = 0;
      return false;
    }
    enter = -(Vector3::Dot(ray.origin, normal) + distance) / d;
    return enter > 0;
  }
};

}  // namespace engine
