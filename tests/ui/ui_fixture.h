// A virtual-clock player with the built-in templates of app/Resources and a script host registered as
// "LuaScriptMgr" (its state has the engine's Lua library and the UI framework bindings). Scripts record
// what handles receive in the global table `log`; Calls() reads it back joined by ";".
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/resources.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_file_source.h"
#include "engine/platform/host_settings.h"
#include "engine/ui/ui_types.h"
#include "shell/base/app_facade.h"
#include "shell/base/manager_name.h"
#include "shell/framework.h"
#include "shell/script/lua_manager.h"
#include "ui/lua_behaviour.h"
#include "ui/ui_lua.h"
#include "ui/ui_types.h"

namespace uitest {

class UiFixture : public ::testing::Test {
 protected:
  // Read once by SetUp, before the player exists; a derived fixture can override it to start on
  // another screen. The diagonal is about 2632 pixels, which at 480 dpi is 5.5 inches.
  virtual engine::HostSettings Host() {
    engine::HostSettings hs = engine::HostSettings::FromMachine();
    hs.screenWidth = 1080;
    hs.screenHeight = 2400;
    hs.screenDpi = 480;  // a phone: under 7 inches
    return hs;
  }

  // The host settings come first so that the player and everything built after it start under the
  // simulated screen.
  void SetUp() override {
    host = std::make_unique<engine::ScopedHostSettings>(Host());
    player = std::make_unique<engine::Player>(std::make_unique<engine::VirtualClock>(1.0 / 60));
    engine::RegisterUiTypes();
    RegisterUiFrameworkTypes();
    engine::Resources::SetSearchPaths({std::string(QV_SOURCE_DIR) + "/app/Resources"});
    managerHost = engine::GameObject::Create("GameManager");
    InstallShell();
    scripts = AppFacade::Instance().AddManager<LuaManager>(ManagerName::Lua);
    ASSERT_NE(scripts, nullptr);
    lua = scripts->LUASTATTE();
    // The file source is in place before Start, so library files requested from then on can be
    // found.
    files.AddSearchPath(QV_LUA_LIB_DIR);
    lua->SetFileSource(&files);
    lua->Start();
    RegisterUiFrameworkLua(*lua);
    lua->DoString("log = {}");
  }

  // Takes things down in the opposite order: the script manager goes while the player still runs,
  // and the simulated screen goes last.
  void TearDown() override {
    AppFacade::Instance().RemoveManager(ManagerName::Lua);
    player.reset();
    engine::Resources::ClearCache();
    host.reset();
  }

  template <class T>
  void SetGlobal(const char* name, T* value) {
    engine::LuaTypeOf<T*>::Push(&lua->context(), lua->L(), value);
    lua_setglobal(lua->L(), name);
  }
  // Reading empties the log, so a second call returns just what was recorded in between. The text
  // is copied before the pop, since Lua guarantees the pointer only while the value is on the
  // stack.
  std::string Calls() {
    lua->DoString("calls = table.concat(log, ';'); log = {}");
    lua_getglobal(lua->L(), "calls");
    std::string v = lua_tostring(lua->L(), -1);
    lua_pop(lua->L(), 1);
    return v;
  }
  // Collects first, so handles that only garbage refers to are not counted.
  int LiveHandles() {
    lua->Collect();
    return lua->LiveHandleCount();
  }
  void Frames(int n) { player->RunFrames(n); }

  std::unique_ptr<engine::ScopedHostSettings> host;
  std::unique_ptr<engine::Player> player;
  engine::GameObject* managerHost = nullptr;
  LuaManager* scripts = nullptr;
  engine::LuaState* lua = nullptr;
  // The script state is given a pointer to this member, so it has to outlive the state's use of
  // it.
  engine::LuaFileSource files;
};

}  // namespace uitest
