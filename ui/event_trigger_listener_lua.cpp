/*
 * Exposes the event listener to Lua so that its callbacks read and write like plain properties.
 * Each property is a getter and setter pair stamped out from two templates by slot number, and
 * both work on the script handle recorded in the listener.
 */
#include "engine/lua/lua_class.h"
#include "engine/ui/event_system.h"
#include "ui/event_trigger_listener.h"
#include "ui/ui_lua.h"

namespace {

using L = EventTriggerListener;

// This returns the recorded script handle, not the delegate, so a callback assigned from native
// code reads as an empty handle.
template <L::Slot S>
engine::LuaFunction GetSlot(const L& l) {
  return l.scriptSlot(S);
}
template <L::Slot S>
void SetSlot(L& l, engine::LuaFunction f) {
  // Going through SetScriptSlot instead of assigning the delegate keeps the recorded handle and
  // the callback in step.
  l.SetScriptSlot(S, std::move(f));
}

using GetGo = L* (*)(engine::GameObject*);
using GetTr = L* (*)(engine::Transform*);

}  // namespace

void RegisterEventTriggerListenerLua(engine::LuaState& lua) {
  // Get is overloaded, so the casts name the two versions that share one Lua name. The handlers
  // are bound too, which lets a script raise an event by hand.
  engine::LuaClass<L>(lua, "EventTriggerListener")
      .Base<engine::Behaviour>()
      .Static<static_cast<GetGo>(&L::Get), static_cast<GetTr>(&L::Get)>("Get")
      .Property<&GetSlot<L::kClick>, &SetSlot<L::kClick>>("onClick")
      .Property<&GetSlot<L::kDown>, &SetSlot<L::kDown>>("onDown")
      .Property<&GetSlot<L::kEnter>, &SetSlot<L::kEnter>>("onEnter")
      .Property<&GetSlot<L::kExit>, &SetSlot<L::kExit>>("onExit")
      .Property<&GetSlot<L::kUp>, &SetSlot<L::kUp>>("onUp")
      .Property<&GetSlot<L::kSelect>, &SetSlot<L::kSelect>>("onSelect")
      .Property<&GetSlot<L::kUpdateSelect>, &SetSlot<L::kUpdateSelect>>("onUpdateSelect")
      .Method<&L::OnPointerEnter>("OnPointerEnter")
      .Method<&L::OnPointerExit>("OnPointerExit")
      .Method<&L::OnPointerDown>("OnPointerDown")
      .Method<&L::OnPointerUp>("OnPointerUp")
      .Method<&L::OnPointerClick>("OnPointerClick")
      .Method<&L::OnSelect>("OnSelect")
      .Method<&L::OnUpdateSelected>("OnUpdateSelected");
}
