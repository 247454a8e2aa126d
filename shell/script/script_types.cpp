/*
 * Registers both script-host managers for reflection, once per process, after the shell base types
 * because each names Manager as its base.
 */
#include "shell/script/script_types.h"

#include <mutex>

#include "engine/core/reflect.h"
#include "shell/base/shell_base_types.h"
#include "shell/script/lua_manager.h"
#include "shell/script/network_manager.h"

void RegisterScriptHostTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterShellBaseTypes();
    engine::Reflect<LuaManager>("LuaManager").Base<Manager>();
    engine::Reflect<NetworkManager>("NetworkManager").Base<Manager>();
  });
}
