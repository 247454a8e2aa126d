// Matrix4x4: column-major 4x4 float matrix for transforms and projections (column vectors).
#pragma once
#include <array>
#include <cmath>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

// Starts as the identity, which lets the factories below write just the elements that differ.
// Translation sits in column 3, that is m[12], m[13] and m[14].
struct Matrix4x4 {
  // m[col * 4 + row]
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Matrix4x4 identity() { return {}; }
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }

  static Matrix4x4 Translate(Vector3 t) {
    Matrix4x4 r;
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
  }
  static Matrix4x4 Scale(Vector3 s) {
    Matrix4x4 r;
    r.at(0, 0) = s.x;
    r.at(1, 1) = s.y;
    r.at(2, 2) = s.z;
    return r;
  }
  // Expects a unit quaternion; another length would mix scaling into the result.
  static Matrix4x4 Rotate(Quaternion q) {
    Matrix4x4 r;
    float x = q.x, y = q.y, z = q.z, w = q.w;
    r.at(0, 0) = 1 - 2 * (y * y + z * z);
    r.at(0, 1) = 2 * (x * y - z * w);
    r.at(0, 2) = 2 * (x * z + y * w);
    r.at(1, 0) = 2 * (x * y + z * w);
    r.at(1, 1) = 1 - 2 * (x * x + z * z);
    r.at(1, 2) = 2 * (y * z - x * w);
    r.at(2, 0) = 2 * (x * z - y * w);
    r.at(2, 1) = 2 * (y * z + x * w);
    r.at(2, 2) = 1 - 2 * (x * x + y * y);
    return r;
  }
  // The rightmost factor acts first: scale, then rotate, then translate. With s = 2 on each axis,
  // no rotation and t = (1, 0, 0), the point (1, 0, 0) becomes (2, 0, 0) and then (3, 0, 0).
  static Matrix4x4 TRS(Vector3 t, Quaternion q, Vector3 s) { return Translate(t) * Rotate(q) * Scale(s); }
  // Maps the box to [-1, 1] on each axis, looking down -z: z = -n gives -1 and z = -f gives 1.
  // Opposite sides must differ, since their differences are divisors.
  static Matrix4x4 Ortho(float l, float r, float b, float t, float n, float f) {
    Matrix4x4 o;
    o.at(0, 0) = 2 / (r - l);
    o.at(1, 1) = 2 / (t - b);
    o.at(2, 2) = -2 / (f - n);
    o.at(0, 3) = -(r + l) / (r - l);
    o.at(1, 3) = -(t + b) / (t - b);
    o.at(2, 3) = -(f + n) / (f - n);
    return o;
  }
  // fovDeg is the full vertical angle: 90 degrees gives c = 1. After the divide by w, z = -n lands
  // on -1 and z = -f on 1.
  static Matrix4x4 Perspective(float fovDeg, float aspect, float n, float f) {
    Matrix4x4 p;
    float c = 1.0f / std::tan(fovDeg * Mathf::Deg2Rad / 2);
    // Clears the identity's diagonal; a 1 left at (3, 3) would be added to w.
    p.m.fill(0);
    p.at(0, 0) = c / aspect;
    p.at(1, 1) = c;
    p.at(2, 2) = -(f + n) / (f - n);
    p.at(2, 3) = -2 * f * n / (f - n);
    // Makes w equal to -z, so the later division shrinks points with distance in front of the
    // viewer.
    p.at(3, 2) = -1;
    return p;
  }

  // The product applies o first and this matrix second, so swapping operands changes the result.
  Matrix4x4 operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, col);
        r.at(row, col) = s;
      }
    return r;
  }
  // Full projective transform with the divide by w. A w of 0 has no finite point, so the undivided
  // coordinates are returned.
  Vector3 MultiplyPoint(Vector3 p) const {
    float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
    float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
    float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
    float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
    if (w != 0 && w != 1) return {x / w, y / w, z / w};
    return {x, y, z};
  }
  // Skips the bottom row and the divide, which is right for affine matrices such as those TRS
  // builds.
  Vector3 MultiplyPoint3x4(Vector3 p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
  }
  // Leaves out column 3, so directions are rotated and scaled but not moved.
  Vector3 MultiplyVector(Vector3 v) const {
    return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z, at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
            at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
  }
  // General inverse (cofactors); a singular matrix gives the identity.
  Matrix4x4 inverse() const;
};

}  // namespace engine
