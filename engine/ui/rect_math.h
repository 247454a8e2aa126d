// Layout-rectangle math as pure functions: a rectangle placed in its parent's rectangle by anchors,
// an anchored position, a size delta and a pivot. RectTransform stores a RectLayout and uses these;
// they are separate so the arithmetic can be checked without a scene.
//
// Spaces: a rectangle's local space has its origin at its own pivot, y up. The parent rectangle is
// given in the parent's local space (so its position is -parentPivot * parentSize).
#pragma once
#include "engine/math/math.h"

namespace engine {

struct RectLayout {
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 anchoredPosition{0, 0};  // pivot relative to the anchor reference point
  Vector2 sizeDelta{100, 100};     // size minus the size of the anchor box
  Vector2 pivot{0.5f, 0.5f};
  constexpr bool operator==(const RectLayout&) const = default;
};

namespace rectmath {

// Lower-left corner offset from the lower-left anchor.
Vector2 OffsetMin(const RectLayout& l);
// Upper-right corner offset from the upper-right anchor.
Vector2 OffsetMax(const RectLayout& l);
// Moves the lower-left corner to `offset` and keeps the upper-right corner where it is.
void SetOffsetMin(RectLayout& l, Vector2 offset);
// Moves the upper-right corner to `offset` and keeps the lower-left corner where it is.
void SetOffsetMax(RectLayout& l, Vector2 offset);

// Size of the rectangle inside a parent rectangle of size `parentSize`.
Vector2 Size(const RectLayout& l, Vector2 parentSize);
// The rectangle in its own local space (origin at the pivot).
Rect LocalRect(const RectLayout& l, Vector2 parentSize);
// Position of the pivot in the parent's local space.
Vector2 PivotInParent(const RectLayout& l, const Rect& parentRect);
// Anchored position that puts the pivot at `localPosition` of the parent's local space.
Vector2 AnchoredPositionFor(const RectLayout& l, const Rect& parentRect, Vector2 localPosition);
// Sets the size along one axis (0 = x, 1 = y), keeping the anchors and the pivot's position.
void SetSizeWithCurrentAnchors(RectLayout& l, int axis, float size, Vector2 parentSize);
// Changes the pivot and moves the anchored position so the rectangle stays where it was.
void SetPivotKeepingPlace(RectLayout& l, Vector2 pivot);

}  // namespace rectmath
}  // namespace engine
