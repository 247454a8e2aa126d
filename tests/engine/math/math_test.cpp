/*
 * Checks rotations, transform matrices, plane raycasts and rectangle bounds against small values
 * worked out by hand.
 */
#include <gtest/gtest.h>

#include "engine/math/math.h"

namespace engine {
namespace {

void ExpectNear(Vector3 a, Vector3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(Quaternion, EulerRoundTripsAndRotates) {
  struct Case {
    Vector3 euler;
    Vector3 in, out;
  } cases[] = {
      {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
      {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
  };
  // Each case turns one axis by 90 degrees, so the expected vectors are exact. Yaw 90, for
  // instance, takes forward (0, 0, 1) to (1, 0, 0).
  for (const auto& c : cases) {
    Quaternion q = Quaternion::Euler(c.euler);
    ExpectNear(q * c.in, c.out);
    ExpectNear(q.eulerAngles(), c.euler);
    ExpectNear((q.inverse() * q) * c.in, c.in);
  }
}

TEST(Matrix4x4, InverseUndoesTrs) {
  Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 3, 4});
  Vector3 p(5, -6, 7);
  ExpectNear(m.inverse().MultiplyPoint(m.MultiplyPoint(p)), p);
}

TEST(Plane, RaycastHitsAndMissesParallel) {
  Plane ground({0, 1, 0}, {0, 0, 0});
  float d = 0;
  EXPECT_TRUE(ground.Raycast(Ray({0, 10, 0}, {0, -1, 0}), d));
  EXPECT_FLOAT_EQ(d, 10);
  // This direction is at right angles to the plane normal, so the ray stays at height 10 and there
  // is no hit.
  EXPECT_FALSE(ground.Raycast(Ray({0, 10, 0}, {1, 0, 0}), d));
}

TEST(Rect, ContainsIsHalfOpen) {
  Rect r(0, 0, 10, 5);
  EXPECT_TRUE(r.Contains({0, 0}));
  // The minimum edge belongs to the rectangle and the maximum edge does not: x = 10 is outside
  // although y = 2 is within range.
  EXPECT_FALSE(r.Contains({10, 2}));
  EXPECT_EQ(r.center(), Vector2(5, 2.5f));
}

}  // namespace
}  // namespace engine
