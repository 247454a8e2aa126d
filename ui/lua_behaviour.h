// LuaBehaviour: the panel component through which scripts bind widget events to script function handles.
//
// A panel's scripts register one widget at a time; each widget event then calls the registered handle
// with the widget's scene object (and the event's value). The component owns every handle it is given
// and releases them at its destruction. It calls no script on its own at creation, enabling or
// destruction; CallMethod is the one native-initiated call ("<object name>.<func>").
//
// `buttons` is shared by AddClick, ReAddClick, AddToggleClick and AddInputCommit, so one object carries
// at most one of those bindings; the first one stays. Bindings stay on the widgets when handles are
// released: a later event finds the released handle and the script host refuses the call (logged).
// Registrations on an absent object do nothing (only ReAddClick logs "Go==NULL").
//
// Lifetime: a component on the panel's root object. Main thread only.
#pragma once
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/lua/lua_handle.h"
#include "engine/lua/lua_value.h"
#include "shell/base/base.h"
#include "shell/script/lua_manager.h"

namespace engine {
class ScrollRect;
}
class EventTriggerListener;

// Handles keyed by scene object, in registration order. A destroyed key stays until cleared.
class ObjectHandleMap {
 public:
  struct Entry {
    engine::Ref<engine::GameObject> obj;
    int id = 0;  // instance id of the object when recorded
    engine::LuaFunction func;
  };
  bool Contains(const engine::GameObject* go) const { return Find(go) != nullptr; }
  const engine::LuaFunction* Find(const engine::GameObject* go) const;
  void Add(engine::GameObject* go, engine::LuaFunction func);
  bool Remove(const engine::GameObject* go);  // releases the handle
  void ReleaseAll();                          // releases every handle, keeps the entries
  void Clear() { entries_.clear(); }
  size_t size() const { return entries_.size(); }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

class LuaBehaviour : public View {
 public:
  ObjectHandleMap buttons;
  std::vector<engine::LuaFunction> scrollrects;  // duplicates allowed; released entries stay as empty ones
  ObjectHandleMap poinsterDowns;                 // names kept as the scripts know them
  ObjectHandleMap poinsterUps;

  // Button click; handle(go). `isPlay` is accepted and ignored.
  void AddClick(engine::GameObject* go, engine::LuaFunction luafunc, bool isPlay);
  // Button click; handle(go, args) with the extra values as one array (possibly empty).
  void AddClick(engine::GameObject* go, engine::LuaFunction luafunc, std::vector<engine::LuaValue> args);
  // Replaces every click listener of the button; an existing `buttons` entry keeps its earlier handle.
  void ReAddClick(engine::GameObject* go, engine::LuaFunction luafunc, bool isPlay);
  void ReAddClick(engine::GameObject* go, engine::LuaFunction luafunc, std::vector<engine::LuaValue> args);
  void AddToggleClick(engine::GameObject* go, engine::LuaFunction luafunc);   // handle(go, isOn)
  void AddInputCommit(engine::GameObject* go, engine::LuaFunction luafunc);   // handle(go, text), every edit
  void AddSliderChange(engine::GameObject* go, engine::LuaFunction luafunc);  // handle(go, value)
  void AddValueChange(engine::GameObject* go, engine::LuaFunction luafunc);   // handle(go, normalised pos)
  void AddPointerDown(engine::GameObject* go, engine::LuaFunction luafunc);   // listener slot onDown
  void AddPointerUp(engine::GameObject* go, engine::LuaFunction luafunc);     // listener slot onUp
  void AddDrag(engine::GameObject* go, engine::LuaFunction luafunc);
  // The dragged object follows the pointer on the surface of the object named `panelName`; throws when
  // no object has that name.
  void AddDrag(engine::GameObject* go, engine::LuaFunction luafunc, const std::string& panelName);
  void AddBeginDrag(engine::GameObject* go, engine::LuaFunction luafunc);
  // Also marks a shared grid drag with `scroll` (`isTrue` is not read: the mark is always set).
  void AddBeginDrag(engine::GameObject* go, engine::LuaFunction luafunc, bool isTrue, engine::ScrollRect* scroll);
  void AddEndDrag(engine::GameObject* go, engine::LuaFunction luafunc);
  void AddDrop(engine::GameObject* go, engine::LuaFunction luafunc);  // adds one more DropBehaviour each call

  // Calls the `buttons` handle of `go` with (go), as a click would; nothing when absent or unbound.
  void PCall(engine::GameObject* go);
  void RemoveClick(engine::GameObject* go);
  // Releases the handles of buttons, poinsterDowns and poinsterUps and empties the three.
  void ClearClick();
  // Releases every handle of scrollrects; the list keeps its length.
  void ClearValueChange();

  static EventTriggerListener* Get(engine::GameObject* go);
  static EventTriggerListener* Get(engine::Transform* t);
  // The registered type name, for GameObject:AddComponent / GetComponent.
  static std::string Types();

  // Calls "<object name>.<func>" through the script host; none when the host is not running.
  ScriptResults CallMethod(std::string_view func, engine::LuaArgs args = {});

 protected:
  void OnDestroy() override;

 private:
  bool RecordClick(engine::GameObject* go, const engine::LuaFunction& luafunc);
  void BindReAddClick(engine::GameObject* go, const engine::LuaFunction& luafunc, std::function<void()> listener);
};

// Calls a handle; a script error is logged (events come from the engine, there is no script to raise to).
template <class... A>
void CallHandle(const engine::LuaFunction& func, const A&... args) {
  try {
    func.Call(args...);
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
  }
}
