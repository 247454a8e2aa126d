// DragBehaviour and DropBehaviour: the per-object routing of drag and drop events to script handles,
// added by LuaBehaviour's AddDrag / AddBeginDrag / AddEndDrag / AddDrop.
//
// A DragBehaviour (at most one per object) calls its handles with (obj, pointer event record). An
// object marked as a shared grid drag (`needPanDing`) whose grandparent is named "Grid" shares its
// drags with `scroll`: the first drag step decides the direction. Mostly horizontal (|dx| > |dy|) hands
// the whole drag (this step, later ones and the end) to the scroll view; otherwise (ties included) the
// script function TeamPanel.ScrollDragCall is called once and the object's own drag handle runs from
// that step on. `checkMask` is not reset at the end of a drag, only by the next shared begin-drag.
// While dragged with a begin-drag handle, the object's CanvasGroup stops blocking pointer hits.
//
// Handles a setter replaces are not released (only destruction releases what is held then). A
// DropBehaviour calls its handle with (obj, pointer event record); every AddDrop adds one more.
// Lifetime: components on the registered object. Main thread only.
#pragma once
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/lua/lua_handle.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/event_system.h"
#include "engine/ui/scroll_rect.h"

class DragBehaviour : public engine::Behaviour,
                      public engine::IBeginDragHandler,
                      public engine::IDragHandler,
                      public engine::IEndDragHandler {
 public:
  engine::LuaFunction dragFunc;
  engine::LuaFunction beginDragFunc;
  engine::LuaFunction endDragFunc;
  engine::Ref<engine::GameObject> obj;
  engine::Ref<engine::Canvas> canvas;  // when set, the object follows the pointer on every drag step
  bool needPanDing = false;            // sits in a scrolling grid and shares its drags with `scroll`
  bool mask = false;                   // the current drag started as a shared grid drag
  int checkMask = 0;                   // 0 undecided, 1 the scroll view's drag, 2 the object's drag
  engine::Ref<engine::ScrollRect> scroll;

  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;

  void SetGO(engine::GameObject* go);  // ignores none
  void SetDrag(engine::LuaFunction func) { dragFunc = std::move(func); }
  void SetBeginDrag(engine::LuaFunction func) { beginDragFunc = std::move(func); }
  void SetEndDrag(engine::LuaFunction func) { endDragFunc = std::move(func); }
  // The surface of the scene object named `panelName`; throws std::runtime_error naming it when there
  // is no such object.
  void SetCanvas(const std::string& panelName);
  void SetMask(bool isMask, engine::ScrollRect* scrollRect);

 protected:
  void OnDestroy() override;

 private:
  bool InGrid() const;
  void FollowPointer(const engine::PointerEventData& e);
};

class DropBehaviour : public engine::Behaviour, public engine::IDropHandler {
 public:
  engine::LuaFunction dropFunc;
  engine::Ref<engine::GameObject> obj;

  void OnDrop(engine::PointerEventData& e) override;
  void SetGO(engine::GameObject* go);  // ignores none
  // Releases the handle held, then stores `func`.
  void SetDrop(engine::LuaFunction func);

 protected:
  void OnDestroy() override;
};

// Calls a handle with (object, a copy of the pointer event record); script errors are logged.
void CallWithEvent(const engine::LuaFunction& func, engine::GameObject* go, const engine::PointerEventData& e);
