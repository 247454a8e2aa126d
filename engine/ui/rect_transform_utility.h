// RectTransformUtility: screen-point conversions for layout rectangles. A null camera means an overlay
// canvas, where world space is screen pixels. Main thread only.
#pragma once
#include "engine/math/math.h"

namespace engine {

class Camera;
class RectTransform;

class RectTransformUtility {
 public:
  // Where the screen point's ray meets the rectangle's plane, in the rectangle's local space. False when
  // the ray runs parallel to the plane or the plane lies behind the camera.
  static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint, const Camera* cam,
                                                 Vector2& localPoint);
  static bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint, const Camera* cam,
                                                 Vector3& worldPoint);
  static bool RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint, const Camera* cam);
  static Vector2 WorldToScreenPoint(const Camera* cam, Vector3 world);
  static Ray ScreenPointToRay(const Camera* cam, Vector2 screenPoint);
};

}  // namespace engine
