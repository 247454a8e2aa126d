/*
 * Joins the layers by running each folder's registration functions in order and by filling hooks
 * that lower layers own. InstallShell only stores RegisterAllBindings; LuaManager::Awake runs it
 * later on the state it has just made. InstallShell must therefore come before that Awake, which
 * otherwise binds the engine's classes alone. The hooks set by ConnectScriptHost look their
 * managers up when called, so they can be installed before those managers exist.
 */
#include "shell/framework.h"

#include "assets/assets_lua.h"
#include "assets/assets_types.h"
#include "data/data_lua.h"
#include "data/data_types.h"
#include "effects/effects_lua.h"
#include "effects/effects_types.h"
#include "engine/assets/asset_types.h"
#include "engine/audio/audio_types.h"
#include "engine/effects/effects_types.h"
#include "engine/lua/bind/engine_lua.h"
#include "engine/physics/physics_types.h"
#include "engine/ui/ui_types.h"
#include "richtext/richtext_lua.h"
#include "richtext/richtext_types.h"
#include "sdk/sdk_lua.h"
#include "sdk/sdk_types.h"
#include "services/services_lua.h"
#include "services/services_types.h"
#include "shell/base/app_facade.h"
#include "shell/base/manager_name.h"
#include "shell/base/shell_base_lua.h"
#include "shell/base/shell_base_types.h"
#include "shell/scene_manager.h"
#include "shell/script/lua_manager.h"
#include "shell/script/network_manager.h"
#include "shell/script/script_lua.h"
#include "shell/script/script_types.h"
#include "shell/shell_lua.h"
#include "shell/shell_types.h"
#include "shell/start_up_command.h"
#include "shell/update/game_manager.h"
#include "shell/update/update_lua.h"
#include "shell/update/update_types.h"
#include "ui/ui_lua.h"
#include "ui/ui_types.h"

// A new folder's call goes below the folders whose classes it uses as bases.
void RegisterAllBindings(engine::LuaState& lua) {
  engine::RegisterEngineBindings(lua);
  RegisterShellBaseLua(lua);
  RegisterDataLua(lua);
  RegisterAssetsLua(lua);
  RegisterServicesLua(lua);
  RegisterScriptHostLua(lua);
  RegisterUiFrameworkLua(lua);
  RegisterSdkLua(lua);
  RegisterRichTextLua(lua);
  RegisterEffectsFrameworkLua(lua);
  RegisterUpdateLua(lua);
  RegisterShellLua(lua);
}

// Keeps the folder order of RegisterAllBindings. A folder with both components and script classes
// needs a call in each list: here for lookup by class name, there for scripts.
void RegisterAllTypes() {
  engine::RegisterAssetTypes();
  engine::RegisterAudioTypes();
  engine::RegisterUiTypes();
  engine::RegisterPhysicsTypes();
  engine::RegisterEffectsTypes();
  RegisterShellBaseTypes();
  RegisterDataTypes();
  RegisterAssetsTypes();
  RegisterServicesTypes();
  RegisterScriptHostTypes();
  RegisterUiFrameworkTypes();
  vunsdk::RegisterSdkTypes();
  RegisterRichTextTypes();
  RegisterEffectsFrameworkTypes();
  RegisterUpdateTypes();
  RegisterShellTypes();
}

void ConnectScriptHost() {
  // Asks the registry on each call and holds no pointer, so a hook reaches a manager registered or
  // replaced after this function ran.
  auto lua = [] { return AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua); };
  auto net = [] { return AppFacade::Instance().GetManager<NetworkManager>(ManagerName::Network); };
  GameManagerHooks& h = GameManager::Hooks();
  h.luaInitStart = [lua] {
    if (LuaManager* m = lua()) m->InitStart();
  };
  h.luaDoFile = [lua](const std::string& file) {
    if (LuaManager* m = lua()) m->DoFile(file);
  };
  h.luaClose = [lua] {
    if (LuaManager* m = lua()) m->Close();
  };
  h.networkOnInit = [net] {
    if (NetworkManager* m = net()) m->OnInit();
  };
  h.networkUnload = [net] {
    if (NetworkManager* m = net()) m->Unload();
  };
  // CallScriptMethod joins the two names with a dot, so "Network" and "kickout" call
  // "Network.kickout"; whatever the script returns is dropped.
  h.callMethod = [](const std::string& module, const std::string& function) { CallScriptMethod(module, function); };
  SceneManager::initPlayers = [](engine::GameObject* scene) {
    CallScriptMethod("PlayerManager", "Init", {engine::LuaValue(static_cast<engine::Object*>(scene))});
  };
}

void InstallShell() {
  AppFacade::SetStartUpCommand(CommandOf<StartUpCommand>());
  SetScriptBindings(RegisterAllBindings);
}
