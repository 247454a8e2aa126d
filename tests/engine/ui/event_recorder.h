// Recorder: a behaviour with every pointer handler that writes each event it gets to a shared log as
// "<object>:<event>", so tests compare whole event routes.
#pragma once
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/event_system.h"

namespace engine::uitest {

class Recorder : public Behaviour,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public ISelectHandler,
                 public IUpdateSelectedHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IDropHandler {
 public:
  // Where every Recorder writes; tests point it at their own log.
  static inline std::vector<std::string>* log = nullptr;

  void OnPointerEnter(PointerEventData&) override { Log("enter"); }
  void OnPointerExit(PointerEventData&) override { Log("exit"); }
  void OnPointerDown(PointerEventData&) override { Log("down"); }
  void OnPointerUp(PointerEventData&) override { Log("up"); }
  void OnPointerClick(PointerEventData&) override { Log("click"); }
  void OnSelect(PointerEventData&) override { Log("select"); }
  void OnUpdateSelected(PointerEventData&) override { ++updates; }
  void OnBeginDrag(PointerEventData& e) override {
    Log("begindrag");
    pressAtBegin = e.pressPosition;
  }
  void OnDrag(PointerEventData& e) override {
    Log("drag");
    lastDelta = e.delta;
  }
  void OnEndDrag(PointerEventData&) override { Log("enddrag"); }
  void OnDrop(PointerEventData& e) override {
    Log("drop");
    dropped = e.pointerDrag.get();
  }
  int updates = 0;
  Vector2 pressAtBegin, lastDelta;
  GameObject* dropped = nullptr;

 private:
  void Log(const char* ev) {
    if (log) log->push_back(name() + ":" + ev);
  }
};

}  // namespace engine::uitest
