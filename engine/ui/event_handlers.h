// The UI event handler interfaces and the helpers that deliver to them. A component receives an event
// by implementing the interface; ExecuteHierarchy walks from an object up to the first one that has an
// enabled, active handler and calls every such handler on that object. Main thread only.
#pragma once
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"

namespace engine {

class PointerEventData;

struct IEventSystemHandler {
  virtual ~IEventSystemHandler() = default;
};
struct IPointerEnterHandler : virtual IEventSystemHandler {
  virtual void OnPointerEnter(PointerEventData& e) = 0;
};
struct IPointerExitHandler : virtual IEventSystemHandler {
  virtual void OnPointerExit(PointerEventData& e) = 0;
};
struct IPointerDownHandler : virtual IEventSystemHandler {
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler : virtual IEventSystemHandler {
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct IPointerClickHandler : virtual IEventSystemHandler {
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct IInitializePotentialDragHandler : virtual IEventSystemHandler {
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
struct IBeginDragHandler : virtual IEventSystemHandler {
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler : virtual IEventSystemHandler {
  virtual void OnDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler : virtual IEventSystemHandler {
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
struct IDropHandler : virtual IEventSystemHandler {
  virtual void OnDrop(PointerEventData& e) = 0;
};
struct IScrollHandler : virtual IEventSystemHandler {
  virtual void OnScroll(PointerEventData& e) = 0;
};
struct ISelectHandler : virtual IEventSystemHandler {
  virtual void OnSelect(PointerEventData& e) = 0;
};
struct IDeselectHandler : virtual IEventSystemHandler {
  virtual void OnDeselect(PointerEventData& e) = 0;
};
struct IUpdateSelectedHandler : virtual IEventSystemHandler {
  virtual void OnUpdateSelected(PointerEventData& e) = 0;
};

namespace ExecuteEvents {

// Handlers of type H on `go` that may receive events (behaviours must be active and enabled).
template <class H>
std::vector<H*> Handlers(GameObject* go) {
  std::vector<H*> out;
  if (!go || !go->activeInHierarchy()) return out;
  for (auto& c : go->components()) {
    auto* h = dynamic_cast<H*>(c.get());
    if (!h) continue;
    if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->enabled()) continue;
    out.push_back(h);
  }
  return out;
}

template <class H>
bool CanHandle(GameObject* go) {
  return !Handlers<H>(go).empty();
}

// Calls `fn(handler)` on every handler H of `go`; false when there was none.
template <class H, class F>
bool Execute(GameObject* go, F&& fn) {
  auto hs = Handlers<H>(go);
  for (H* h : hs) fn(*h);
  return !hs.empty();
}

// The nearest object at or above `go` with a handler H, or null.
template <class H>
GameObject* GetEventHandler(GameObject* go) {
  for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
    if (CanHandle<H>(t->gameObject())) return t->gameObject();
  }
  return nullptr;
}

// Executes on the nearest handler at or above `go`; returns the object that handled it, or null.
template <class H, class F>
GameObject* ExecuteHierarchy(GameObject* go, F&& fn) {
  GameObject* target = GetEventHandler<H>(go);
  if (target) Execute<H>(target, fn);
  return target;
}

}  // namespace ExecuteEvents
}  // namespace engine
