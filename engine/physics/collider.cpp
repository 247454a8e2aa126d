/*
 * Turns colliders into world-space shapes for ray tests and tells the registry when a collider
 * joins, leaves or changes. Enabling and disabling add and remove it, while the setters store
 * their value and then raise the registry's version, so the next query rebuilds its cached shapes.
 * MakeWorldShape combines the collider's local settings with its object's world matrix. The
 * single-collider Raycast uses it directly and the scene-wide queries use it through their cache,
 * so both work from the same geometry.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_registry.h"
#include "engine/physics/physics_shape.h"
#include "engine/physics/physics_types.h"

namespace engine {

Collider::Collider() { RegisterPhysicsTypes(); }
// The registry holds raw pointers, so the collider must leave it before its memory goes. A second
// removal after OnDisable does nothing.
Collider::~Collider() { detail::PhysicsRegistry::Remove(this); }

void Collider::OnEnable() { detail::PhysicsRegistry::Add(this); }
void Collider::OnDisable() { detail::PhysicsRegistry::Remove(this); }
void Collider::ShapeChanged() { detail::PhysicsRegistry::Touch(); }

// Builds the shape afresh from the current transform, so the collider need not be registered. hit
// is written just on success.
bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
  detail::WorldShape s = detail::MakeWorldShape(*this).shape;
  float t;
  Vector3 n;
  Ray r;
  if (!detail::UnitRay(ray, r)) return false;
  if (!detail::RayShape(r, s, maxDistance, t, n)) return false;
  hit.collider = const_cast<Collider*>(this);
  hit.distance = t;
  hit.point = r.GetPoint(t);
  hit.normal = n;
  return true;
}

void BoxCollider::set_center(Vector3 c) {
  center_ = c;
  ShapeChanged();
}
void BoxCollider::set_size(Vector3 s) {
  size_ = s;
  ShapeChanged();
}
void SphereCollider::set_center(Vector3 c) {
  center_ = c;
  ShapeChanged();
}
void SphereCollider::set_radius(float r) {
  radius_ = r;
  ShapeChanged();
}

namespace detail {

namespace {

// Determinant of the upper-left 3x3 part: the signed factor by which the transform scales volume.
float Det3(const Matrix4x4& m) {
  return m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
         m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
         m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
}

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

}  // namespace

PlacedShape MakeWorldShape(const Collider& c) {
  PlacedShape p;
  WorldShape& s = p.shape;
  p.collider = const_cast<Collider*>(&c);
  s.layer = c.gameObject() ? c.gameObject()->layer() : 0;
  Matrix4x4 l2w = c.transform()->localToWorldMatrix();
  Vector3 origin(l2w.at(0, 3), l2w.at(1, 3), l2w.at(2, 3));
  p.bounds = {origin, origin};  // where a shape of no volume sits in the tree
  if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    Vector3 half = Abs(box->size()) * 0.5f;
    // A flattened box has no usable inverse matrix, so it returns before kind is set, keeping the
    // point bounds from above.
    if (std::fabs(Det3(l2w)) < 1e-18f || half.x * half.y * half.z == 0) return p;
    s.kind = WorldShape::Box;
    s.worldToLocal = l2w.inverse();
    // lo and hi stay in the object's local space; worldToLocal brings the ray there.
    s.lo = box->center() - half;
    s.hi = box->center() + half;
    Vector3 wc = l2w.MultiplyPoint3x4(box->center());
    Vector3 ext;
    for (int r = 0; r < 3; ++r) {
      // Half the world extent along axis r: absolute values add up each local axis's largest
      // reach. A box with half edges of 1, turned 45 degrees about z, reaches 0.707 + 0.707 =
      // 1.414 along x.
      float e = std::fabs(l2w.at(r, 0)) * half.x + std::fabs(l2w.at(r, 1)) * half.y + std::fabs(l2w.at(r, 2)) * half.z;
      (r == 0 ? ext.x : r == 1 ? ext.y : ext.z) = e;
    }
    p.bounds = {wc - ext, wc + ext};
  } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
    Vector3 ls = Abs(c.transform()->lossyScale());
    s.kind = WorldShape::Sphere;
    // For a sphere, lo holds the world centre and hi.x the world radius. Radius 0.5 under scale
    // (1, 3, 2) gives 1.5.
    s.lo = l2w.MultiplyPoint3x4(sphere->center());
    s.hi.x = std::fabs(sphere->radius()) * std::max({ls.x, ls.y, ls.z});
    Vector3 ext(s.hi.x, s.hi.x, s.hi.x);
    p.bounds = {s.lo - ext, s.lo + ext};
  }
  return p;
}

// Makes ray distances world units. It divides by the length itself rather than calling
// normalized(), so very short directions still count.
bool UnitRay(const Ray& ray, Ray& out) {
  float len = ray.direction.magnitude();
  const Vector3& o = ray.origin;
  // Written as !(len > 0) so that NaN is refused too. One infinite or NaN coordinate makes the
  // origin's sum non-finite, so a single check covers the three.
  if (!(len > 0) || !std::isfinite(len) || !std::isfinite(o.x + o.y + o.z)) return false;
  out.origin = o;
  out.direction = ray.direction / len;
  return true;
}

}  // namespace detail
}  // namespace engine
