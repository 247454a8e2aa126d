/*
 * Connects widget events of a panel to Lua handles and keeps those handles for release. The Add
 * methods record the handle in one of four collections, then attach a listener that captures its
 * own copy and calls it through CallHandle. Drag and drop bindings are different: their handles
 * are passed on to components on the target object and are not recorded here. On destruction the
 * recorded handles are released first, and the asset and script clean-up follows.
 */
#include "ui/lua_behaviour.h"

#include <stdexcept>

#include "engine/assets/resources.h"
#include "engine/core/scene.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/widgets.h"
#include "shell/base/app_facade.h"
#include "shell/base/manager_name.h"
#include "ui/drag_behaviour.h"
#include "ui/event_trigger_listener.h"
#include "ui/ui_types.h"

using engine::GameObject;
using engine::LuaFunction;
using engine::LuaValue;

// The search is linear and compares instance ids, so an entry is matched without touching the
// object it was recorded for.
const LuaFunction* ObjectHandleMap::Find(const GameObject* go) const {
  if (!go) return nullptr;
  for (const Entry& e : entries_)
    if (e.id == go->GetInstanceID()) return &e.func;
  return nullptr;
}

void ObjectHandleMap::Add(GameObject* go, LuaFunction func) {
  entries_.push_back({engine::Ref<GameObject>(go), go->GetInstanceID(), std::move(func)});
}

bool ObjectHandleMap::Remove(const GameObject* go) {
  if (!go) return false;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->id != go->GetInstanceID()) continue;
    // The handle is released before the erase, because erasing alone would only drop the entry.
    // The loop returns straight afterwards, since the erase invalidates the iterator.
    it->func.Release();
    entries_.erase(it);
    return true;
  }
  return false;
}

// Entries stay in place, so Contains still reports these objects as bound until Clear is called.
void ObjectHandleMap::ReleaseAll() {
  for (Entry& e : entries_)
    if (e.func) e.func.Release();
}

namespace {

template <class W>
W* RequireWidget(GameObject* go, const char* op, const char* widget) {
  if (W* w = go->GetComponent<W>()) return w;
  // The message names the operation, the object and the widget, for example "AddClick: Shop has no
  // Button".
  throw std::runtime_error(std::string(op) + ": " + go->name() + " has no " + widget);
}

}  // namespace

// False means a null object or one that is already bound, and callers then stop before attaching
// anything. That is what keeps a repeated AddClick from firing twice per click.
bool LuaBehaviour::RecordClick(GameObject* go, const LuaFunction& luafunc) {
  if (!go || buttons.Contains(go)) return false;
  buttons.Add(go, luafunc);
  return true;
}

void LuaBehaviour::AddClick(GameObject* go, LuaFunction luafunc, bool /*isPlay*/) {
  if (!luafunc || !RecordClick(go, luafunc)) return;
  // The listener captures a Ref instead of the raw pointer and resolves it with get() only when
  // the click arrives.
  engine::Ref<GameObject> ref(go);
  RequireWidget<engine::Button>(go, "AddClick", "Button")->onClick.AddListener([luafunc, ref] {
    CallHandle(luafunc, ref.get());
  });
}

void LuaBehaviour::AddClick(GameObject* go, LuaFunction luafunc, std::vector<LuaValue> args) {
  if (!luafunc || !RecordClick(go, luafunc)) return;
  engine::Ref<GameObject> ref(go);
  // The extra values are copied into the listener, so every click passes the same values that were
  // given at registration.
  RequireWidget<engine::Button>(go, "AddClick", "Button")->onClick.AddListener([luafunc, ref, args] {
    CallHandle(luafunc, ref.get(), args);
  });
}

void LuaBehaviour::BindReAddClick(GameObject* go, const LuaFunction& luafunc, std::function<void()> listener) {
  if (!go || !luafunc) {
    engine::Log::Error("Go==NULL");
    return;
  }
  // The map keeps the first handle while the button gets the new listener, so after a rebind PCall
  // still calls the handle recorded first.
  if (!buttons.Contains(go)) buttons.Add(go, luafunc);
  auto* button = go->GetComponent<engine::Button>();
  if (!button) {
    engine::Log::Error(go->name() + "上面没有Button组件");
    return;
  }
  // This drops all listeners added through AddListener, including ones that other code attached to
  // the button, so the new one does not run beside an old one.
  button->onClick.RemoveAllListeners();
  button->onClick.AddListener(std::move(listener));
}

void LuaBehaviour::ReAddClick(GameObject* go, LuaFunction luafunc, bool /*isPlay*/) {
  engine::Ref<GameObject> ref(go);
  BindReAddClick(go, luafunc, [luafunc, ref] { CallHandle(luafunc, ref.get()); });
}

void LuaBehaviour::ReAddClick(GameObject* go, LuaFunction luafunc, std::vector<LuaValue> args) {
  engine::Ref<GameObject> ref(go);
  BindReAddClick(go, luafunc, [luafunc, ref, args] { CallHandle(luafunc, ref.get(), args); });
}

// This shares `buttons` with the click bindings, so an object that already has a click handle is
// skipped here.
void LuaBehaviour::AddToggleClick(GameObject* go, LuaFunction luafunc) {
  if (!RecordClick(go, luafunc)) return;
  engine::Ref<GameObject> ref(go);
  RequireWidget<engine::Toggle>(go, "AddToggleClick", "Toggle")->onValueChanged.AddListener([luafunc, ref](bool on) {
    CallHandle(luafunc, ref.get(), on);
  });
}

void LuaBehaviour::AddInputCommit(GameObject* go, LuaFunction luafunc) {
  if (!RecordClick(go, luafunc)) return;
  engine::Ref<GameObject> ref(go);
  RequireWidget<engine::InputField>(go, "AddInputCommit", "InputField")
      ->onValueChanged.AddListener([luafunc, ref](const std::string& text) { CallHandle(luafunc, ref.get(), text); });
}

void LuaBehaviour::AddSliderChange(GameObject* go, LuaFunction luafunc) {
  if (!go) return;
  // There is no duplicate check for value events: binding the same slider twice stores two entries
  // and calls both handles on each change.
  scrollrects.push_back(luafunc);
  engine::Ref<GameObject> ref(go);
  RequireWidget<engine::Slider>(go, "AddSliderChange", "Slider")->onValueChanged.AddListener([luafunc, ref](float v) {
    CallHandle(luafunc, ref.get(), v);
  });
}

void LuaBehaviour::AddValueChange(GameObject* go, LuaFunction luafunc) {
  if (!go) return;
  scrollrects.push_back(luafunc);
  engine::Ref<GameObject> ref(go);
  RequireWidget<engine::ScrollRect>(go, "AddValueChange", "ScrollRect")
      ->onValueChanged.AddListener([luafunc, ref](engine::Vector2 p) { CallHandle(luafunc, ref.get(), p); });
}

void LuaBehaviour::AddPointerDown(GameObject* go, LuaFunction luafunc) {
  // The first binding of an object stays until ClearClick empties the map.
  if (!go || !luafunc || poinsterDowns.Contains(go)) return;
  poinsterDowns.Add(go, luafunc);
  // The slot holds a single delegate, so this assignment replaces whatever onDown held before. The
  // handle belongs to poinsterDowns and not to the listener's script slots.
  Get(go)->onDown = [luafunc](GameObject* reported) { CallHandle(luafunc, reported); };
}

void LuaBehaviour::AddPointerUp(GameObject* go, LuaFunction luafunc) {
  if (!go || !luafunc || poinsterUps.Contains(go)) return;
  poinsterUps.Add(go, luafunc);
  Get(go)->onUp = [luafunc](GameObject* reported) { CallHandle(luafunc, reported); };
}

namespace {

// Drag, begin and end bindings all come through here, so they meet on one DragBehaviour however
// they are ordered.
DragBehaviour* DragOf(GameObject* go) {
  auto* drag = go->GetComponent<DragBehaviour>();
  if (!drag) drag = go->AddComponent<DragBehaviour>();
  drag->SetGO(go);
  return drag;
}

}  // namespace

void LuaBehaviour::AddDrag(GameObject* go, LuaFunction luafunc) {
  if (go) DragOf(go)->SetDrag(std::move(luafunc));
}

void LuaBehaviour::AddDrag(GameObject* go, LuaFunction luafunc, const std::string& panelName) {
  if (!go) return;
  DragBehaviour* drag = DragOf(go);
  drag->SetDrag(std::move(luafunc));
  drag->SetCanvas(panelName);
}

void LuaBehaviour::AddBeginDrag(GameObject* go, LuaFunction luafunc) {
  if (go) DragOf(go)->SetBeginDrag(std::move(luafunc));
}

// The plain begin-drag overload leaves the mask alone; this one sets it on the same shared
// component.
void LuaBehaviour::AddBeginDrag(GameObject* go, LuaFunction luafunc, bool /*isTrue*/, engine::ScrollRect* scroll) {
  if (!go) return;
  DragBehaviour* drag = DragOf(go);
  drag->SetBeginDrag(std::move(luafunc));
  drag->SetMask(true, scroll);
}

void LuaBehaviour::AddEndDrag(GameObject* go, LuaFunction luafunc) {
  if (go) DragOf(go)->SetEndDrag(std::move(luafunc));
}

void LuaBehaviour::AddDrop(GameObject* go, LuaFunction luafunc) {
  if (!go) return;
  auto* drop = go->AddComponent<DropBehaviour>();
  drop->SetGO(go);
  drop->SetDrop(std::move(luafunc));
}

void LuaBehaviour::PCall(GameObject* go) {
  // Find gives null both for a null object and for an unbound one, so neither needs a check of its
  // own.
  if (const LuaFunction* f = buttons.Find(go)) CallHandle(*f, go);
}

void LuaBehaviour::RemoveClick(GameObject* go) { buttons.Remove(go); }

void LuaBehaviour::ClearClick() {
  // Releasing has to come before clearing, because Clear only discards the entries and the handles
  // could no longer be reached through them.
  buttons.ReleaseAll();
  poinsterDowns.ReleaseAll();
  poinsterUps.ReleaseAll();
  poinsterDowns.Clear();
  poinsterUps.Clear();
  buttons.Clear();
}

void LuaBehaviour::ClearValueChange() {
  for (LuaFunction& f : scrollrects) {
    if (f) f.Release();
    // The empty handle left behind makes a second call skip this entry, so it is not released
    // twice.
    f = LuaFunction();
  }
}

EventTriggerListener* LuaBehaviour::Get(GameObject* go) { return EventTriggerListener::Get(go); }
EventTriggerListener* LuaBehaviour::Get(engine::Transform* t) { return EventTriggerListener::Get(t); }

std::string LuaBehaviour::Types() {
  // The types are registered first, so the returned name can be resolved as soon as the script
  // uses it.
  RegisterUiFrameworkTypes();
  return "LuaBehaviour";
}

ScriptResults LuaBehaviour::CallMethod(std::string_view func, engine::LuaArgs args) {
  // The object's name is read at each call, so renaming the object changes the target: "Shop" with
  // "Refresh" calls "Shop.Refresh".
  return CallScriptMethod(gameObject()->name(), func, args);
}

void LuaBehaviour::OnDestroy() {
  ClearClick();
  ClearValueChange();
  // The framework's memory clean-up after a panel goes: the native heap has no collector of its own.
  engine::Resources::UnloadUnusedAssets();
  // Collecting last lets Lua reclaim functions that were held only by the handles released above.
  // Without a script manager the step is skipped.
  if (auto* lua = AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua)) lua->LuaGC();
}
