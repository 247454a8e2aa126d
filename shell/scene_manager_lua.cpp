/*
 * Exposes SceneManager to scripts: its operations, ballScene as a property and a settable static
 * Instance.
 */
#include "engine/lua/lua_class.h"
#include "shell/scene_manager.h"
#include "shell/shell_lua.h"

namespace {
void LoadSecne(SceneManager& m, std::string name) { m.LoadSecne(name); }
}  // namespace

void RegisterSceneManagerLua(engine::LuaState& lua) {
  // Behaviour is named as the base in place of the ComponentSingleton template, so the inherited
  // Instance accessors are bound here by hand.
  engine::LuaClass<SceneManager>(lua, "SceneManager")
      .Base<engine::Behaviour>()
      .Method<&LoadSecne>("LoadSecne")
      .Method<&SceneManager::HalfOver>("HalfOver")
      .Method<&SceneManager::ExitGame>("ExitGame")
      .Method<&SceneManager::HideScene>("HideScene")
      .Property<&SceneManager::ballScene, &SceneManager::ballScene>("ballScene")
      .StaticProperty<&SceneManager::Instance, &SceneManager::set_Instance>("Instance");
}
