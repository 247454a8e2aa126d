// NetworkManager: the manager registered as "NetworkManager", a thin front of the script module
// "Network". Its creation-time hooks do nothing; OnInit runs at script start, after the logic files.
// Main thread only.
#pragma once
#include <string_view>
#include <vector>

#include "shell/script/lua_manager.h"

class NetworkManager : public Manager {
 public:
  // Opens the protocol-data libraries ("tdr") in the script host's state, then calls Network.Start.
  void OnInit();
  // Calls Network.Unload.
  void Unload();
  // Network.<func>(args) through CallScriptMethod.
  ScriptResults CallMethod(std::string_view func, engine::LuaArgs args = {});

 protected:
  // Logs "~NetworkManager was destroy".
  void OnDestroy() override;
};
