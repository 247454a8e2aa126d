// EventTriggerListener: seven pointer callbacks of one object, each called with the listener's own
// object when set (nothing otherwise). At most one per object: Get finds it or adds one.
//
// Scripts set a slot with a function (listener.onClick = function(go) ... end); the listener then owns
// that handle and releases it when the slot is set again from script or at its destruction.
// Lifetime: a component on its object. Main thread only.
#pragma once
#include <array>
#include <functional>

#include "engine/core/behaviour.h"
#include "engine/lua/lua_handle.h"
#include "engine/ui/event_handlers.h"

class EventTriggerListener : public engine::Behaviour,
                             public engine::IPointerEnterHandler,
                             public engine::IPointerExitHandler,
                             public engine::IPointerDownHandler,
                             public engine::IPointerUpHandler,
                             public engine::IPointerClickHandler,
                             public engine::ISelectHandler,
                             public engine::IUpdateSelectedHandler {
 public:
  using VoidDelegate = std::function<void(engine::GameObject* go)>;
  VoidDelegate onClick, onDown, onEnter, onExit, onUp, onSelect, onUpdateSelect;

  static EventTriggerListener* Get(engine::GameObject* go);
  static EventTriggerListener* Get(engine::Transform* t);

  void OnPointerEnter(engine::PointerEventData& e) override;
  void OnPointerExit(engine::PointerEventData& e) override;
  void OnPointerDown(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;
  void OnPointerClick(engine::PointerEventData& e) override;
  void OnSelect(engine::PointerEventData& e) override;
  void OnUpdateSelected(engine::PointerEventData& e) override;

  // Script access to a slot: which slot, the handle set from script (empty when native or none).
  enum Slot { kClick, kDown, kEnter, kExit, kUp, kSelect, kUpdateSelect, kSlotCount };
  VoidDelegate& slot(Slot s);
  const engine::LuaFunction& scriptSlot(Slot s) const { return scriptSlots_[s]; }
  void SetScriptSlot(Slot s, engine::LuaFunction func);

 protected:
  void OnDestroy() override;

 private:
  void Fire(const VoidDelegate& d);
  std::array<engine::LuaFunction, kSlotCount> scriptSlots_;
};
