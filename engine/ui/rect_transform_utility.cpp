/*
 * Turns screen points into hits on a layout rectangle's plane. The conversions are chained: a
 * screen point becomes a ray, the ray is cut with the plane in world space, the hit is carried
 * into local space, and the containment test compares that with the rectangle's bounds. A failed
 * step resets the output and returns false.
 */
#include "engine/ui/rect_transform_utility.h"

#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"

namespace engine {

Ray RectTransformUtility::ScreenPointToRay(const Camera* cam, Vector2 sp) {
  if (cam) return cam->ScreenPointToRay({sp.x, sp.y, 0});
  return Ray({sp.x, sp.y, -100000.0f}, Vector3::forward());
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* cam, Vector3 world) {
  if (!cam) return {world.x, world.y};
  Vector3 s = cam->WorldToScreenPoint(world);
  return {s.x, s.y};
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 sp, const Camera* cam,
                                                              Vector3& world) {
  world = {};
  if (!rect) return false;
  Ray ray = ScreenPointToRay(cam, sp);
  Plane plane(rect->rotation() * Vector3(0, 0, -1), rect->position());
  float d = Vector3::Dot(ray.direction, plane.normal);
  if (std::fabs(d) < 1e-7f) return false;
  // Solves dot(origin + t * direction, normal) + distance = 0 for t. The near-parallel case has to
  // be gone by now, since d is the divisor.
  float enter = -(Vector3::Dot(ray.origin, plane.normal) + plane.distance) / d;
  if (enter < 0) return false;
  world = ray.GetPoint(enter);
  return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 sp, const Camera* cam,
                                                              Vector2& local) {
  local = {};
  Vector3 world;
  if (!ScreenPointToWorldPointInRectangle(rect, sp, cam, world)) return false;
  Vector3 l = rect->InverseTransformPoint(world);
  local = {l.x, l.y};
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, Vector2 sp, const Camera* cam) {
  Vector2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, sp, cam, local)) return false;
  Rect r = rect->rect();
  // Edges count as inside, so a point on the border shared by two touching rectangles hits both.
  return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

}  // namespace engine
