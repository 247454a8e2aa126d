// The engine's classes as scripts see them, on a real frame loop under the virtual clock.
#include <gtest/gtest.h>

#include "engine/assets/material.h"
#include "engine/assets/text_asset.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/io/prefs.h"
#include "engine/lua/bind/engine_lua.h"
#include "engine/platform/host_settings.h"
#include "tests/engine/lua/lua_fixture.h"

namespace engine::luatest {
namespace {

class EngineBindings : public LuaTest {
 protected:
  EngineBindings() : player_(std::make_unique<VirtualClock>(0.1)) {
    (*host_).screenWidth = 1280;
    (*host_).screenHeight = 720;
    prefs_ = PlayerPrefs::Exchange(std::make_unique<PrefStore>());
    RegisterEngineBindings(*lua_);
  }
  ~EngineBindings() override { PlayerPrefs::Exchange(std::move(prefs_)); }

  ScopedHostSettings host_;
  std::unique_ptr<PrefStore> prefs_;
  Player player_;
};

TEST_F(EngineBindings, Scripts) { RunScriptTests("engine.lua"); }

TEST_F(EngineBindings, DestroyedSceneObjectReadsAsNilAfterTheFrame) {
  lua_->DoString("go = GameObject.New('doomed') t = go.transform Object.Destroy(go)");
  lua_->DoString("assert(IsAlive(go), 'destruction waits for the end of the frame')");
  player_.RunFrame();
  lua_->DoString(
      "assert(not IsAlive(go) and not IsAlive(t))\n"
      "assert(GameObject.Find('doomed') == nil)\n"
      "local ok, err = pcall(function() return go.activeSelf end)\n"
      "assert(not ok and err:find('attempt to use a destroyed GameObject'), err)\n"
      "ok, err = pcall(function() return t.position end)\n"
      "assert(not ok and err:find('attempt to use a destroyed Transform'), err)");
}

TEST_F(EngineBindings, TimeFollowsTheVirtualClock) {
  player_.RunFrames(10);
  lua_->DoString(
      "assert(Time.frameCount == 10, Time.frameCount)\n"
      "assert(math.abs(Time.time - 1.0) < 1e-4, Time.time)\n"
      "assert(math.abs(Time.deltaTime - 0.1) < 1e-4)\n"
      "Time.timeScale = 0.5 assert(Time.timeScale == 0.5) Time.timeScale = 1");
}

TEST_F(EngineBindings, AssetsHeldByScriptsStayUsableUntilUnloaded) {
  auto text = std::make_shared<TextAsset>("note", Bytes{'h', 'i'});
  lua_->DoString("function Keep(a) kept = a end function Read() return kept.text end");
  lua_->GetFunction("Keep").Call(std::shared_ptr<TextAsset>(text));
  std::weak_ptr<TextAsset> weak = text;
  text.reset();  // the script's reference keeps it
  EXPECT_EQ(lua_->GetFunction("Read").Call<std::string>(), "hi");
  weak.lock()->DestroyAsset();  // unloaded with its bundle
  EXPECT_THROW(lua_->GetFunction("Read").Call<std::string>(), LuaError);
  lua_->DoString("kept = nil collectgarbage()");
  EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace engine::luatest
