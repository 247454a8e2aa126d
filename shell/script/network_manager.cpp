/*
 * Forwards lifecycle calls to the script module "Network", opening the "tdr" libraries before
 * Network.Start so that the script can already use them.
 */
#include "shell/script/network_manager.h"

#include "engine/core/log.h"
#include "shell/base/manager_name.h"
#include "shell/script/tdr.h"

void NetworkManager::OnInit() {
  // Without a host or a state the libraries are skipped, but Start is still attempted.
  if (auto* host = CachedManager<LuaManager>(ManagerName::Lua); host && host->LUASTATTE())
    OpenTdrLibs(*host->LUASTATTE());
  CallMethod("Start");
}

void NetworkManager::Unload() { CallMethod("Unload"); }

ScriptResults NetworkManager::CallMethod(std::string_view func, engine::LuaArgs args) {
  return CallScriptMethod("Network", func, args);
}

void NetworkManager::OnDestroy() { engine::Log::Info("~NetworkManager was destroy"); }
