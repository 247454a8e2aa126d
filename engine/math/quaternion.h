// Quaternion rotations (x, y, z, w) with Euler angles in degrees, applied Z, then X, then Y.
#pragma once
#include <cmath>

#include "engine/math/vector.h"

namespace engine {

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

  // Uses half the angle because rotating a vector applies the quaternion twice, as q v q^-1. 90
  // degrees about z gives (0, 0, 0.7071, 0.7071). The axis need not be normalized.
  static Quaternion AngleAxis(float degrees, Vector3 axis) {
    Vector3 n = axis.normalized();
    float h = degrees * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
  }
  // The rightmost factor turns first, so the order of this product is what gives Z, X, Y.
  static Quaternion Euler(float ex, float ey, float ez) {
    return AngleAxis(ey, Vector3::up()) * AngleAxis(ex, Vector3::right()) * AngleAxis(ez, Vector3::forward());
  }
  static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }

  // Euler angles in degrees, each in [0, 360).
  Vector3 eulerAngles() const {
    // For a unit quaternion this is the sine of the X angle.
    float sinx = 2 * (w * x - y * z);
    float ex, ey, ez;
    // With X at about ±90 degrees, the Y and Z turns share one axis and can't be told apart. The
    // whole turn goes into ey and ez is set to 0, which keeps the rotation though not the angles
    // it was made from.
    if (std::fabs(sinx) >= 0.99999f) {
      ex = std::copysign(Mathf::PI / 2, sinx);
      ey = std::atan2(2 * (w * y - x * z), 1 - 2 * (y * y + z * z)) ;
      ez = 0;
    } else {
      ex = std::asin(sinx);
      ey = std::atan2(2 * (w * y + x * z), 1 - 2 * (x * x + y * y));
      ez = std::atan2(2 * (w * z + x * y), 1 - 2 * (x * x + z * z));
    }
    auto wrap = [](float r) {
      // fmod keeps the sign, so -90 stays -90 here and becomes 270 below.
      float d = std::fmod(r * Mathf::Rad2Deg, 360.0f);
      if (d < 0) d += 360.0f;
      // Adding 360 to a tiny negative angle can round to 360 itself, which would leave the
      // promised range.
      if (d >= 359.9999f) d = 0;
      return d;
    };
    return {wrap(ex), wrap(ey), wrap(ez)};
  }

  // Conjugate over squared length, so it also inverts quaternions that aren't of unit length. A
  // zero quaternion gives the identity.
  Quaternion inverse() const {
    float n = x * x + y * y + z * z + w * w;
    if (n <= 0) return identity();
    return {-x / n, -y / n, -z / n, w / n};
  }
  Quaternion normalized() const {
    float n = std::sqrt(x * x + y * y + z * z + w * w);
    return n > 0 ? Quaternion(x / n, y / n, z / n, w / n) : identity();
  }
  static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  static Quaternion Slerp(Quaternion a, Quaternion b, float t) {
    t = Mathf::Clamp01(t);
    float d = Dot(a, b);
    // q and -q are the same rotation; flipping b makes the blend take the shorter arc.
    if (d < 0) {
      b = {-b.x, -b.y, -b.z, -b.w};
      d = -d;
    }
    // For nearly equal rotations sin(th) approaches 0 and the division below loses precision, so a
    // normalized linear blend is used instead.
    if (d > 0.9995f) {
      return Quaternion(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t)
          .normalized();
    }
    float th = std::acos(d), s = std::sin(th);
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
  }

  // Composes rotations: the right operand turns first, then this one.
  constexpr Quaternion operator*(Quaternion q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
            w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z};
  }
  // Needs a unit quaternion, since the expanded form has no division by length.
  Vector3 operator*(Vector3 v) const {
    // v' = q v q^-1, expanded.
    Vector3 u(x, y, z);
    Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * w + Vector3::Cross(u, t);
  }
  // Compares components, so q and -q are unequal although they rotate alike.
  constexpr bool operator==(const Quaternion&) const = default;
};

}  // namespace engine
