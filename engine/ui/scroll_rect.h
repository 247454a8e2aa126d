// ScrollRect: a viewport over a larger content rectangle that the pointer drags. The content is a
// child of the viewport (or of the scroll rect itself when no viewport is set), unscaled.
//
// normalizedPosition is (0, 0) with the content's bottom-left in view and (1, 1) with its top-right in
// view; along an axis where the content fits inside the view it reads 0. onValueChanged reports it
// whenever the content moves. The drag handlers are public so other components that take a drag
// first (a draggable item inside a scrolling grid) can forward the events. Clamped and Elastic keep
// the content covering the view: Clamped stops at the ends; Elastic lets a drag pull past them with
// growing resistance and springs back (`elasticity`: the spring's time in seconds) once released.
// With `inertia` the content keeps the drag's velocity after release, decaying by `decelerationRate`
// per second. Motion runs in LateUpdate on unscaled time, so a virtual clock replays it exactly.
// The wheel moves the content at once, clamped (except Unrestricted). Main thread only.
#pragma once
#include "engine/core/object.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/listener_list.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {

class RectTransform;

class ScrollRect : public UIBehaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float scrollSensitivity = 1;
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept after one second
  float elasticity = 0.1f;
  ListenerList<Vector2> onValueChanged;

  Vector2 normalizedPosition() const;
  void set_normalizedPosition(Vector2 p);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  void set_horizontalNormalizedPosition(float v) { set_normalizedPosition({v, normalizedPosition().y}); }
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void set_verticalNormalizedPosition(float v) { set_normalizedPosition({normalizedPosition().x, v}); }
  // Content units per second along the scrolling axes.
  Vector2 velocity() const { return velocity_; }
  void set_velocity(Vector2 v) { velocity_ = v; }
  void StopMovement() { velocity_ = {}; }
  bool isDragging() const { return dragging_; }

  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(PointerEventData& e) override;

 protected:
  void LateUpdate() override;
  // Called after every move of the content, before onValueChanged.
  virtual void OnContentMoved() {}
  RectTransform* viewRect() const;
  // Puts the content at anchored position `target` (clamped when asked); reports a change.
  void MoveContent(Vector2 target, bool clamp);

 private:
  // Content and view bounds in the view's local space.
  bool Bounds(Rect& contentBounds, Rect& view) const;
  Vector2 ClampOffset(Vector2 anchored) const;
  // A drag target past the ends pulled back towards them, the more the further it goes.
  Vector2 RubberBand(Vector2 target) const;

  bool dragging_ = false;
  Vector2 pointerStart_;
  Vector2 contentStart_;
  Vector2 velocity_;
  Vector2 lastPosition_;  // content position at the previous LateUpdate
};

}  // namespace engine
