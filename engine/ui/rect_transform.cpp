/*
 * Keeps the stored layout and the inherited local position in step, in both directions. Layout
 * setters change layout_ and call ApplyPosition, which computes the local position; outside moves
 * arrive in OnPlacementChanged, which computes the anchored position back. The applying_ flag
 * tells the two apart. Size changes then run down the tree, parent before child, notifying UI
 * behaviours on the way.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/game_object.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {

RectTransform* AsRect(Transform* t) { return dynamic_cast<RectTransform*>(t); }

RectTransform* UIBehaviour::rectTransform() const { return AsRect(transform()); }

Rect RectTransform::parentRect() const {
  if (RectTransform* p = AsRect(parent())) return p->rect();
  return {};
}

// Nothing is cached: each call works its way up through the RectTransform parents.
Rect RectTransform::rect() const { return rectmath::LocalRect(layout_, parentRect().size()); }

void RectTransform::ApplyPosition() {
  Vector2 p = rectmath::PivotInParent(layout_, parentRect());
  // Without the flag, OnPlacementChanged would take this write for an outside move and derive the
  // anchored position from it again.
  applying_ = true;
  set_localPosition({p.x, p.y, localPosition().z});
  applying_ = false;
}

void RectTransform::DimensionsChanged() {
  if (GameObject* go = gameObject()) {
    for (auto& c : go->components()) {
      if (auto* ui = dynamic_cast<UIBehaviour*>(c.get())) ui->OnRectTransformDimensionsChange();
    }
  }
  // A plain Transform child ends the walk. Rectangles below it measure against an empty parent, so
  // this size does not affect them.
  for (Transform* ch : children()) {
    if (RectTransform* r = AsRect(ch)) r->ForceUpdateRectTransforms();
  }
}

void RectTransform::ForceUpdateRectTransforms() {
  ApplyPosition();
  DimensionsChanged();
}

void RectTransform::set_layout(const RectLayout& l) {
  layout_ = l;
  ForceUpdateRectTransforms();
}

void RectTransform::set_anchorMin(Vector2 v) {
  layout_.anchorMin = v;
  ForceUpdateRectTransforms();
}

void RectTransform::set_anchorMax(Vector2 v) {
  layout_.anchorMax = v;
  ForceUpdateRectTransforms();
}

void RectTransform::set_anchoredPosition(Vector2 v) {
  layout_.anchoredPosition = v;
  // The size does not depend on the anchored position, so children and behaviours need no notice.
  ApplyPosition();
}

Vector3 RectTransform::anchoredPosition3D() const {
  return {layout_.anchoredPosition.x, layout_.anchoredPosition.y, localPosition().z};
}

void RectTransform::set_anchoredPosition3D(Vector3 v) {
  layout_.anchoredPosition = {v.x, v.y};
  applying_ = true;
  // z goes in first because ApplyPosition keeps the current z and replaces x and y.
  set_localPosition({localPosition().x, localPosition().y, v.z});
  applying_ = false;
  ApplyPosition();
}

void RectTransform::set_sizeDelta(Vector2 v) {
  layout_.sizeDelta = v;
  ForceUpdateRectTransforms();
}

void RectTransform::set_pivot(Vector2 v) {
  layout_.pivot = v;
  ForceUpdateRectTransforms();
}

void RectTransform::set_offsetMin(Vector2 v) {
  rectmath::SetOffsetMin(layout_, v);
  ForceUpdateRectTransforms();
}

void RectTransform::set_offsetMax(Vector2 v) {
  rectmath::SetOffsetMax(layout_, v);
  ForceUpdateRectTransforms();
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  rectmath::SetSizeWithCurrentAnchors(layout_, axis, size, parentRect().size());
  ForceUpdateRectTransforms();
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
  Rect r = rect();
  return {Vector3(r.xMin(), r.yMin(), 0), Vector3(r.xMin(), r.yMax(), 0), Vector3(r.xMax(), r.yMax(), 0),
          Vector3(r.xMax(), r.yMin(), 0)};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  std::array<Vector3, 4> c = GetLocalCorners();
  Matrix4x4 m = localToWorldMatrix();
  for (Vector3& v : c) v = m.MultiplyPoint3x4(v);
  return c;
}

void RectTransform::OnPlacementChanged() {
  if (applying_) return;
  placedUnder_ = parent();
  Vector3 lp = localPosition();
  layout_.anchoredPosition = rectmath::AnchoredPositionFor(layout_, parentRect(), {lp.x, lp.y});
}

void RectTransform::OnParentChanged() {
  // The optional separates no record from a record of a null parent, so a move to the root with
  // world placement kept is recognised too.
  bool worldStays = placedUnder_ && *placedUnder_ == parent();
  placedUnder_.reset();
  if (worldStays) {
    Vector3 lp = localPosition();
    layout_.anchoredPosition = rectmath::AnchoredPositionFor(layout_, parentRect(), {lp.x, lp.y});
  } else {
    ApplyPosition();
  }
  DimensionsChanged();
  if (GameObject* go = gameObject()) {
    for (auto& c : go->components()) {
      if (auto* ui = dynamic_cast<UIBehaviour*>(c.get())) ui->OnTransformParentChanged();
    }
  }
}

void RectTransform::OnChildrenChanged() {
  if (GameObject* go = gameObject()) {
    for (auto& c : go->components()) {
      if (auto* ui = dynamic_cast<UIBehaviour*>(c.get())) ui->OnTransformChildrenChanged();
    }
  }
}

}  // namespace engine
