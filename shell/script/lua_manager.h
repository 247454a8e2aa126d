// LuaManager: the script host, the manager registered as "LuaScriptMgr". It owns the Lua state, the
// script file source (LuaLoader) and the per-frame looper.
//
// Lifetime: created at start-up (its creation builds the loader and the state, opens the extra libraries
// and registers the installed script bindings, SetScriptBindings) but idle until the shell calls InitStart once the
// resources are current. Close disposes the state; afterwards DoFile and CallFunction do nothing. Main thread only.
//
// CallScriptMethod is the one way native code calls a script function ("Module.Function"); it goes
// through the registered host and does nothing when there is none.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/lua_looper.h"
#include "engine/lua/lua_state.h"
#include "shell/base/base.h"
#include "shell/script/lua_loader.h"

// Results of a script call; none when the host or the function is missing.
using ScriptResults = std::optional<engine::LuaResults>;

class LuaManager : public Manager {
 public:
  ~LuaManager() override;

  // Search path, the fixed Lua bundles, the engine's Lua library, "Main.lua" and its "Main", the looper.
  // Without a state logs "lua is null===================" and does nothing else. Script errors reach
  // the caller as engine::LuaError.
  void InitStart();
  // Runs a script by module path ("Logic/Network"); engine::LuaError when it is missing or fails.
  void DoFile(std::string_view filename);
  // Calls the global function at a dotted name with `args`; none (after a logged warning) when it is
  // missing. Script errors reach the caller as engine::LuaError.
  ScriptResults CallFunction(std::string_view funcName, engine::LuaArgs args = {});
  // One full collection cycle.
  void LuaGC();
  // Destroys the looper and disposes the state.
  void Close();

  engine::LuaState* LUASTATTE() const { return lua_.get(); }
  LuaLoader* loader() const { return loader_.get(); }
  engine::LuaLooper* looper() const { return loop_.get(); }

 protected:
  void Awake() override;

 private:
  void InitLuaPath();
  void InitLuaBundle();
  void StartMain();
  void StartLooper();

  std::unique_ptr<LuaLoader> loader_;
  std::unique_ptr<engine::LuaState> lua_;
  engine::Ref<engine::LuaLooper> loop_;
};

// Calls the global script function `module`.`func` through the manager registered as "LuaScriptMgr";
// none, calling nothing, when no host is registered.
ScriptResults CallScriptMethod(std::string_view module, std::string_view func,
                               engine::LuaArgs args = {});

// Told of every native-to-script call (CallScriptMethod, LuaManager::CallFunction): the dotted name and
// whether a function was found. One process-wide observer (the event log); empty removes it.
using ScriptCallObserver = std::function<void(const std::string& function, bool found)>;
void SetScriptCallObserver(ScriptCallObserver observer);

// What the script host's creation step registers on its new state: every script-visible class. The
// script host sits below the folders whose classes it serves, so the top of the framework installs the
// composed list here (RegisterAllBindings, shell/framework.h). Empty: the engine's bindings only.
using ScriptBindings = std::function<void(engine::LuaState& lua)>;
void SetScriptBindings(ScriptBindings bindings);
