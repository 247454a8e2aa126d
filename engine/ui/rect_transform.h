// RectTransform: the Transform of UI objects. It places a rectangle in its parent's rectangle with
// anchors, an anchored position, a size delta and a pivot (math in rect_math.h).
//
// SetParent keeping world placement rewrites the anchored position to stay in place; otherwise the
// anchored position, anchors and size delta are kept and the object moves with the new parent.
// Added with AddComponent<RectTransform>(), it replaces the object's plain Transform. The anchored
// position is the source of truth for x and y: when the parent's rectangle changes, the local position
// follows it; setting the local position (or re-parenting with world placement kept) rewrites the
// anchored position instead. A parent that is not a RectTransform counts as a zero-size rectangle at
// its origin. Size changes reach the object's UI behaviours (OnRectTransformDimensionsChange) and the
// children. Main thread only.
#pragma once
#include <array>
#include <optional>

#include "engine/core/transform.h"
#include "engine/ui/rect_math.h"

namespace engine {

class RectTransform : public Transform {
 public:
  RectTransform() = default;

  Vector2 anchorMin() const { return layout_.anchorMin; }
  void set_anchorMin(Vector2 v);
  Vector2 anchorMax() const { return layout_.anchorMax; }
  void set_anchorMax(Vector2 v);
  Vector2 anchoredPosition() const { return layout_.anchoredPosition; }
  void set_anchoredPosition(Vector2 v);
  Vector3 anchoredPosition3D() const;
  void set_anchoredPosition3D(Vector3 v);
  Vector2 sizeDelta() const { return layout_.sizeDelta; }
  void set_sizeDelta(Vector2 v);
  Vector2 pivot() const { return layout_.pivot; }
  // Keeps the anchored position (the rectangle moves around the fixed pivot point).
  void set_pivot(Vector2 v);
  Vector2 offsetMin() const { return rectmath::OffsetMin(layout_); }
  void set_offsetMin(Vector2 v);
  Vector2 offsetMax() const { return rectmath::OffsetMax(layout_); }
  void set_offsetMax(Vector2 v);
  const RectLayout& layout() const { return layout_; }
  void set_layout(const RectLayout& l);

  // The rectangle in local space (origin at the pivot).
  Rect rect() const;
  // The four corners in world space: bottom-left, top-left, top-right, bottom-right.
  std::array<Vector3, 4> GetWorldCorners() const;
  std::array<Vector3, 4> GetLocalCorners() const;
  // axis 0 = horizontal, 1 = vertical.
  void SetSizeWithCurrentAnchors(int axis, float size);
  // The parent's rectangle in the parent's local space.
  Rect parentRect() const;
  // Re-applies the layout to the local position and tells the subtree (after an outside size change).
  void ForceUpdateRectTransforms();

 protected:
  void OnPlacementChanged() override;
  void OnParentChanged() override;
  void OnChildrenChanged() override;

 private:
  void ApplyPosition();
  // Size or pivot changed: tell behaviours, move children to the new parent rectangle.
  void DimensionsChanged();

  RectLayout layout_;
  bool applying_ = false;
  // Parent at the last outside placement change: SetParent with world placement kept places the
  // object under the new parent just before announcing it; without, the anchored values are kept.
  std::optional<Transform*> placedUnder_;
};

// The RectTransform of a transform's object, or null.
RectTransform* AsRect(Transform* t);

}  // namespace engine
