/*
 * Routes an object's pointer drags and drops to script functions, or a drag to a scroll view. The
 * setters supply the object and handles; the drag events then share state through mask and
 * checkMask. Begin decides whether the drag is shared, the first step picks who owns it, and the
 * end follows that choice.
 */
#include "ui/drag_behaviour.h"

#include <cmath>
#include <memory>
#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "shell/script/lua_manager.h"

using engine::PointerEventData;

void CallWithEvent(const engine::LuaFunction& func, engine::GameObject* go, const PointerEventData& e) {
  try {
    func.Call(go, std::make_shared<PointerEventData>(e));
  } catch (const std::exception& ex) {
    engine::Log::Error(ex.what());
  }
}

namespace {

void SetBlocksRaycasts(engine::GameObject* go, bool on) {
  if (!go) return;
  if (auto* group = go->GetComponent<engine::CanvasGroup>()) group->blocksRaycasts = on;
}

}  // namespace

void DragBehaviour::SetGO(engine::GameObject* go) {
  if (go) obj = go;
}

void DragBehaviour::SetCanvas(const std::string& panelName) {
  engine::GameObject* panel = engine::GameObject::Find(panelName);
  if (!panel) throw std::runtime_error("AddDrag: no scene object named \"" + panelName + "\"");
  canvas = panel->GetComponent<engine::Canvas>();
}

void DragBehaviour::SetMask(bool isMask, engine::ScrollRect* scrollRect) {
  needPanDing = isMask;
  scroll = scrollRect;
}

// An object without a grandparent is not in a grid.
bool DragBehaviour::InGrid() const {
  engine::GameObject* go = obj.get();
  engine::Transform* parent = go ? go->transform()->parent() : nullptr;
  engine::Transform* grand = parent ? parent->parent() : nullptr;
  return grand && grand->gameObject()->name() == "Grid";
}

void DragBehaviour::OnBeginDrag(PointerEventData& e) {
  if (!beginDragFunc) return;
  SetBlocksRaycasts(obj.get(), false);
  CallWithEvent(beginDragFunc, obj.get(), e);
  // Tested after the begin handle has run, so a handle that moves the object out of the grid turns
  // this into an ordinary drag.
  if (needPanDing && InGrid()) {
    mask = true;
    checkMask = 0;
    // The scroll view gets its begin before the direction is known, so that the first step can be
    // handed to it at once.
    if (scroll) scroll->OnBeginDrag(e);
  } else {
    mask = false;
  }
}

void DragBehaviour::OnDrag(PointerEventData& e) {
  if (mask && checkMask == 0) {
    // A step of (8, 3) goes to the scroll view; (3, 8) or (5, 5) goes to the object.
    if (std::abs(e.delta.x) > std::abs(e.delta.y)) {
      checkMask = 1;
      if (scroll) scroll->OnDrag(e);
      return;
    }
    // Set before the script call, so a script that throws is not called again on the next step.
    // Control then falls through to the drag handle.
    checkMask = 2;
    try {
      CallScriptMethod("TeamPanel", "ScrollDragCall");
    } catch (const std::exception& ex) {
      engine::Log::Error(ex.what());
    }
  } else if (mask && checkMask == 1) {
    if (scroll) scroll->OnDrag(e);
    return;
  }
  if (!dragFunc) return;
  // Moves the object first, so the handle sees its new position.
  if (canvas) FollowPointer(e);
  CallWithEvent(dragFunc, obj.get(), e);
}

void DragBehaviour::FollowPointer(const PointerEventData& e) {
  engine::GameObject* go = obj.get();
  auto* surface = canvas->rectTransform();
  if (!go || !surface) return;
  engine::Vector3 world;
  if (engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(surface, e.position, canvas->worldCamera.get(),
                                                                       world))
    go->transform()->set_position(world);
}

void DragBehaviour::OnEndDrag(PointerEventData& e) {
  // Comes before the handle check, so the scroll view ends its drag even when no end handle is
  // set.
  if (checkMask == 1 && scroll) scroll->OnEndDrag(e);
  if (!endDragFunc) return;
  CallWithEvent(endDragFunc, obj.get(), e);
  SetBlocksRaycasts(obj.get(), true);
}

void DragBehaviour::OnDestroy() {
  for (engine::LuaFunction* f : {&endDragFunc, &beginDragFunc, &dragFunc}) {
    if (*f) f->Release();
    *f = engine::LuaFunction();
  }
}

void DropBehaviour::OnDrop(PointerEventData& e) {
  if (dropFunc) CallWithEvent(dropFunc, obj.get(), e);
}

void DropBehaviour::SetGO(engine::GameObject* go) {
  if (go) obj = go;
}

void DropBehaviour::SetDrop(engine::LuaFunction func) {
  if (dropFunc) dropFunc.Release();
  dropFunc = std::move(func);
}

// The emptied handle tests false, so a later drop finds nothing to call.
void DropBehaviour::OnDestroy() {
  if (dropFunc) dropFunc.Release();
  dropFunc = engine::LuaFunction();
}
