/*
 * Scrolls a content rectangle within a view by drag, wheel, inertia and an elastic spring. Drag
 * events place the content relative to where the drag began, while LateUpdate measures its speed
 * and, after release, uses that for the glide or the pull back to the limits. Bounds measures
 * content and view in the view's local space, and clamping, the rubber band and the normalized
 * position are derived from it. The resulting moves go through MoveContent, which applies them and
 * notifies.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine {
namespace {

// A critically damped spring towards `target` that never overshoots it.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2 / smoothTime;
  float x = omega * dt;
  // Approximates exp(-x). It stays between 0 and 1 for a positive step, so a long frame cannot
  // make the spring blow up.
  float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  float out = target + (change + temp) * decay;
  // True when the step passed the target from either side: from 0 towards 10 arriving at 11, or
  // from 10 towards 0 arriving at -1.
  if ((target - current > 0) == (out > target)) {
    out = target;
    velocity = 0;
  }
  return out;
}

// How far a drag of `over` past an end moves the content: at most one view size, however far.
float Resisted(float over, float viewSize) {
  if (viewSize <= 0) return 0;
  // Grows ever more slowly towards viewSize: with a view of 100, a pull of 100 moves the content
  // about 35 and a pull of 1000 about 85.
  return (1 - 1 / (std::fabs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}

}  // namespace

RectTransform* ScrollRect::viewRect() const {
  RectTransform* v = viewport.get();
  // Without a live viewport the scroller's own rectangle is the view.
  return v ? v : rectTransform();
}

bool ScrollRect::Bounds(Rect& cb, Rect& view) const {
  RectTransform* c = content.get();
  RectTransform* v = viewRect();
  if (!c || !v) return false;
  Matrix4x4 toView = v->worldToLocalMatrix() * c->localToWorldMatrix();
  auto corners = c->GetLocalCorners();
  // The box around the four transformed corners also covers content that is scaled or rotated
  // against the view. The extreme start values give way to the first corner.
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
    // 0 when the low edges meet and 1 when the high edges do, so vertically 1 is the top. Content
    // of 500 from -150 in a view of 200 from 0 gives 150 / 300 = 0.5.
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
  // The inverse of the getter: finds where the content's low edge should be and shifts by the
  // difference. An axis with nothing to scroll is left alone.
  if (rx > 0) target.x += (view.x - p.x * rx) - cb.x;
  if (ry > 0) target.y += (view.y - p.y * ry) - cb.y;
  MoveContent(target, false);
}

Vector2 ScrollRect::ClampOffset(Vector2 anchored) const {
  Rect cb, view;
  RectTransform* c = content.get();
  if (!Bounds(cb, view)) return anchored;
  // Tests the candidate position by shifting the measured bounds, so the content itself does not
  // move and no listener fires.
  Vector2 shift = anchored - c->anchoredPosition();
  cb.x += shift.x;
  cb.y += shift.y;
  // Content larger than the view must cover it; smaller content sits at the top-left.
  if (cb.width > view.width) {
    // Closes a gap on either side: with the view starting at 0 and the content at 30, the position
    // drops by 30. Content that already covers the view is untouched.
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
  // At rest LateUpdate still calls this each frame; without the threshold listeners would be
  // notified every time.
  if (std::fabs(target.x - before.x) < 1e-4f && std::fabs(target.y - before.y) < 1e-4f) return;
  c->set_anchoredPosition(target);
  // The hook runs before the listeners, so a subclass that rebuilds its rows here has them in
  // place when onValueChanged fires.
  OnContentMoved();
  onValueChanged.Invoke(normalizedPosition());
}

Vector2 ScrollRect::RubberBand(Vector2 target) const {
  Rect cb, view;
  if (!Bounds(cb, view)) return target;
  Vector2 inside = ClampOffset(target);
  Vector2 over = target - inside;
  return {inside.x + Resisted(over.x, view.width), inside.y + Resisted(over.y, view.height)};
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content.get();
  float dt = Time::unscaledDeltaTime();
  // A step of zero would divide by zero in the drag speed below.
  if (!c || dt <= 0) return;
  Vector2 pos = c->anchoredPosition();
  if (dragging_) {
    // Blends the new speed in gradually: a frame of 0.02 s contributes a fifth of it, so one jerky
    // frame does not decide the speed at release.
    if (inertia) velocity_ = Vector2::Lerp(velocity_, (pos - lastPosition_) / dt, dt * 10);
    lastPosition_ = pos;
    return;
  }
  // The correction that would bring the content back within its limits; zero on an axis that is
  // already inside.
  Vector2 offset = movementType == MovementType::Unrestricted ? Vector2{} : ClampOffset(pos) - pos;
  Vector2 target = pos;
  const bool axes[2] = {horizontal, vertical};
  for (int a = 0; a < 2; ++a) {
    float& p = a == 0 ? target.x : target.y;
    float& v = a == 0 ? velocity_.x : velocity_.y;
    float o = a == 0 ? offset.x : offset.y;
    if (!axes[a]) {
      v = 0;
    } else if (movementType == MovementType::Elastic && std::fabs(o) > 1e-4f) {
      float end = p + o;
      p = SmoothDamp(p, end, v, elasticity, dt);
      // The spring only nears the end; settle once the rest is far below a pixel.
      if (std::fabs(end - p) < 0.01f) {
        p = end;
        v = 0;
      }
    } else if (inertia) {
      // The rate is the share of speed kept per second, so the glide does not depend on the frame
      // rate: at 0.25, half a second keeps 0.5 of it.
      v *= std::pow(decelerationRate, dt);
      // The decay alone would not reach zero, so slow motion is cut off here.
      if (std::fabs(v) < 1) v = 0;
      p += v * dt;
    } else {
      v = 0;
    }
  }
  if (movementType == MovementType::Clamped) {
    Vector2 clamped = ClampOffset(target);
    // An axis stopped by its limit loses its speed; the other one keeps gliding.
    if (clamped.x != target.x) velocity_.x = 0;
    if (clamped.y != target.y) velocity_.y = 0;
    target = clamped;
  }
  MoveContent(target, false);
  lastPosition_ = c->anchoredPosition();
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
  lastPosition_ = contentStart_;
  velocity_ = {};
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || !isActiveAndEnabled()) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, e.pressEventCamera(), local))
    return;
  // Measured from the start of the drag rather than the last event, so clamping or resistance does
  // not add up and the content lines up again when the pointer returns.
  Vector2 d = local - pointerStart_;
  Vector2 target = contentStart_;
  if (horizontal) target.x += d.x;
  if (vertical) target.y += d.y;
  if (movementType == MovementType::Elastic) target = RubberBand(target);
  MoveContent(target, movementType == MovementType::Clamped);
}

// velocity_ is kept on purpose: the next LateUpdate starts the glide or the spring from it.
void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnScroll(PointerEventData& e) {
  RectTransform* c = content.get();
  if (!isActiveAndEnabled() || !c) return;
  Vector2 d = e.scrollDelta * scrollSensitivity;
  Vector2 target = c->anchoredPosition();
  if (vertical) target.y -= d.y;
  // The wheel's y drives the horizontal axis only when vertical scrolling is off.
  if (horizontal) target.x += vertical ? 0 : d.y;
  velocity_ = {};
  // Elastic content is clamped as well, so the wheel does not pull it past an end as a drag can.
  MoveContent(target, movementType != MovementType::Unrestricted);
}

}  // namespace engine
