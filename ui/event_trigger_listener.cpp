/*
 * Forwards UI pointer and selection events of one object to replaceable callbacks. Each engine
 * event handler passes its matching delegate to Fire, which calls it with the listener's object
 * and drops the event data. Native code assigns the delegates directly, while scripts go through
 * SetScriptSlot, which also records the handle so that it can be released later.
 */
#include "ui/event_trigger_listener.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "ui/lua_behaviour.h"

using engine::PointerEventData;

EventTriggerListener* EventTriggerListener::Get(engine::GameObject* go) {
  if (!go) return nullptr;
  auto* listener = go->GetComponent<EventTriggerListener>();
  return listener ? listener : go->AddComponent<EventTriggerListener>();
}

EventTriggerListener* EventTriggerListener::Get(engine::Transform* t) { return t ? Get(t->gameObject()) : nullptr; }

void EventTriggerListener::Fire(const VoidDelegate& d) {
  // Calling an empty std::function throws std::bad_function_call, so an unset slot has to be
  // skipped here.
  if (d) d(gameObject());
}

void EventTriggerListener::OnPointerEnter(PointerEventData&) { Fire(onEnter); }
void EventTriggerListener::OnPointerExit(PointerEventData&) { Fire(onExit); }
void EventTriggerListener::OnPointerDown(PointerEventData&) { Fire(onDown); }
void EventTriggerListener::OnPointerUp(PointerEventData&) { Fire(onUp); }
void EventTriggerListener::OnPointerClick(PointerEventData&) { Fire(onClick); }
void EventTriggerListener::OnSelect(PointerEventData&) { Fire(onSelect); }
void EventTriggerListener::OnUpdateSelected(PointerEventData&) { Fire(onUpdateSelect); }

EventTriggerListener::VoidDelegate& EventTriggerListener::slot(Slot s) {
  // The order must match the Slot enum, since the value is used as the index: kEnter is 2 and
  // picks onEnter. A new slot needs an entry at the same place in both.
  VoidDelegate* slots[kSlotCount] = {&onClick, &onDown, &onEnter, &onExit, &onUp, &onSelect, &onUpdateSelect};
  return *slots[s];
}

void EventTriggerListener::SetScriptSlot(Slot s, engine::LuaFunction func) {
  if (scriptSlots_[s]) scriptSlots_[s].Release();
  scriptSlots_[s] = func;
  // The delegate holds its own copy of the handle and logs script errors through CallHandle. An
  // empty handle clears the delegate, so Fire ignores that event.
  if (func)
    slot(s) = [func](engine::GameObject* go) { CallHandle(func, go); };
  else
    slot(s) = nullptr;
}

void EventTriggerListener::OnDestroy() {
  for (auto& f : scriptSlots_) {
    if (f) f.Release();
    f = engine::LuaFunction();
  }
}
