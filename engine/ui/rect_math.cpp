/*
 * Converts between anchors, offsets, size and pivot position. AnchorReference is the shared step
 * behind PivotInParent and AnchoredPositionFor, which are inverses of each other. The functions
 * keep no state, and the setters edit the RectLayout they are given.
 */
#include "engine/ui/rect_math.h"

namespace engine::rectmath {

Vector2 OffsetMin(const RectLayout& l) { return l.anchoredPosition - Vector2::Scale(l.sizeDelta, l.pivot); }

Vector2 OffsetMax(const RectLayout& l) {
  return l.anchoredPosition + Vector2::Scale(l.sizeDelta, Vector2::one() - l.pivot);
}

void SetOffsetMin(RectLayout& l, Vector2 offset) {
  // With pivot 0.5, moving the left edge right by 10 cuts the width by 10 and shifts the pivot by
  // 5, so the right edge stays.
  Vector2 d = offset - OffsetMin(l);
  l.sizeDelta -= d;
  l.anchoredPosition += Vector2::Scale(d, Vector2::one() - l.pivot);
}

void SetOffsetMax(RectLayout& l, Vector2 offset) {
  Vector2 d = offset - OffsetMax(l);
  l.sizeDelta += d;
  l.anchoredPosition += Vector2::Scale(d, l.pivot);
}

Vector2 Size(const RectLayout& l, Vector2 parentSize) {
  // Anchors 0 to 1 in a parent 200 wide with sizeDelta -20 give a width of 180.
  return Vector2::Scale(l.anchorMax - l.anchorMin, parentSize) + l.sizeDelta;
}

Rect LocalRect(const RectLayout& l, Vector2 parentSize) {
  Vector2 s = Size(l, parentSize);
  return {-l.pivot.x * s.x, -l.pivot.y * s.y, s.x, s.y};
}

// The point of the anchor box that the pivot is measured from.
static Vector2 AnchorReference(const RectLayout& l, const Rect& parentRect) {
  Vector2 aMin = parentRect.position() + Vector2::Scale(parentRect.size(), l.anchorMin);
  Vector2 aMax = parentRect.position() + Vector2::Scale(parentRect.size(), l.anchorMax);
  return aMin + Vector2::Scale(aMax - aMin, l.pivot);
}

Vector2 PivotInParent(const RectLayout& l, const Rect& parentRect) {
  return AnchorReference(l, parentRect) + l.anchoredPosition;
}

Vector2 AnchoredPositionFor(const RectLayout& l, const Rect& parentRect, Vector2 localPosition) {
  return localPosition - AnchorReference(l, parentRect);
}

void SetSizeWithCurrentAnchors(RectLayout& l, int axis, float size, Vector2 parentSize) {
  float anchorSpan =
      axis == 0 ? (l.anchorMax.x - l.anchorMin.x) * parentSize.x : (l.anchorMax.y - l.anchorMin.y) * parentSize.y;
  (axis == 0 ? l.sizeDelta.x : l.sizeDelta.y) = size - anchorSpan;
}

void SetPivotKeepingPlace(RectLayout& l, Vector2 pivot) {
  // sizeDelta is used instead of the full size because the anchor reference itself moves by the
  // anchor box's share when the pivot changes.
  l.anchoredPosition += Vector2::Scale(pivot - l.pivot, l.sizeDelta);
  l.pivot = pivot;
}

}  // namespace engine::rectmath
