#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine {

RectTransform* ScrollRect::viewRect() const {
  RectTransform* v = viewport.get();
  return v ? v : rectTransform();
}

bool ScrollRect::Bounds(Rect& cb, Rect& view) const {
  RectTransform* c = content.get();
  RectTransform* v = viewRect();
  if (!c || !v) return false;
  Matrix4x4 toView = v->worldToLocalMatrix() * c->localToWorldMatrix();
  auto corners = c->GetLocalCorners();
  Vector2 mn{1e30f, 1e30f}, mx{-1e30f, -1e30f};
  for (Vector3 p : corners) {
    Vector3 q = toView.MultiplyPoint3x4(p);
    mn = {std::min(mn.x, q.x), std::min(mn.y, q.y)};
    mx = {std::max(mx.x, q.x), std::max(mx.y, q.y)};
  }
  cb = Rect::MinMaxRect(mn.x, mn.y, mx.x, mx.y);
  view = v->rect();
  return true;
}

Vector2 ScrollRect::normalizedPosition() const {
  Rect cb, view;
  if (!Bounds(cb, view)) return {};
  auto axis = [](float cMin, float cSize, float vMin, float vSize) {
    float range = cSize - vSize;
    if (range <= 0) return 0.0f;
    return (vMin - cMin) / range;
  };
  return {axis(cb.x, cb.width, view.x, view.width), axis(cb.y, cb.height, view.y, view.height)};
}

void ScrollRect::set_normalizedPosition(Vector2 p) {
  Rect cb, view;
  RectTransform* c = content.get();
  if (!Bounds(cb, view)) return;
  Vector2 target = c->anchoredPosition();
  float rx = cb.width - view.width, ry = cb.height - view.height;
  if (rx > 0) target.x += (view.x - p.x * rx) - cb.x;
  if (ry > 0) target.y += (view.y - p.y * ry) - cb.y;
  MoveContent(target, false);
}

Vector2 ScrollRect::ClampOffset(Vector2 anchored) const {
  Rect cb, view;
  RectTransform* c = content.get();
  if (!Bounds(cb, view)) return anchored;
  Vector2 shift = anchored - c->anchoredPosition();
  cb.x += shift.x;
  cb.y += shift.y;
  // Content larger than the view must cover it; smaller content sits at the top-left.
  if (cb.width > view.width) {
    if (cb.xMin() > view.xMin())
      anchored.x -= cb.xMin() - view.xMin();
    else if (cb.xMax() < view.xMax())
      anchored.x += view.xMax() - cb.xMax();
  } else {
    anchored.x -= cb.xMin() - view.xMin();
  }
  if (cb.height > view.height) {
    if (cb.yMin() > view.yMin())
      anchored.y -= cb.yMin() - view.yMin();
    else if (cb.yMax() < view.yMax())
      anchored.y += view.yMax() - cb.yMax();
  } else {
    anchored.y += view.yMax() - cb.yMax();
  }
  return anchored;
}

void ScrollRect::MoveContent(Vector2 target, bool clamp) {
  RectTransform* c = content.get();
  if (!c) return;
  if (clamp) target = ClampOffset(target);
  Vector2 before = c->anchoredPosition();
  if (std::fabs(target.x - before.x) < 1e-4f && std::fabs(target.y - before.y) < 1e-4f) return;
  c->set_anchoredPosition(target);
  onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) {}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  RectTransform* c = content.get();
  if (!isActiveAndEnabled() || !c) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, e.pressEventCamera(), local))
    return;
  pointerStart_ = local;
  contentStart_ = c->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || !isActiveAndEnabled()) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, e.pressEventCamera(), local))
    return;
  Vector2 d = local - pointerStart_;
  Vector2 target = contentStart_;
  if (horizontal) target.x += d.x;
  if (vertical) target.y += d.y;
  MoveContent(target, movementType == MovementType::Clamped);
}

void ScrollRect::OnEndDrag(PointerEventData&) {
  if (!dragging_) return;
  dragging_ = false;
  if (RectTransform* c = content.get(); c && movementType == MovementType::Elastic)
    MoveContent(c->anchoredPosition(), true);
}

void ScrollRect::OnScroll(PointerEventData& e) {
  RectTransform* c = content.get();
  if (!isActiveAndEnabled() || !c) return;
  Vector2 d = e.scrollDelta * scrollSensitivity;
  Vector2 target = c->anchoredPosition();
  if (vertical) target.y -= d.y;
  if (horizontal) target.x += vertical ? 0 : d.y;
  MoveContent(target, movementType != MovementType::Unrestricted);
}

}  // namespace engine
