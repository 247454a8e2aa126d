/*
 * Runs short Lua chunks against the asset bindings and reads the results back from Lua globals.
 * The fixture gives each test a real loader over an empty manifest and one bundle, "panels", that
 * holds the template "Hero".
 */
#include "assets/assets_lua.h"

#include <gtest/gtest.h>

#include "assets/resource_manager.h"
#include "engine/lua/bind/engine_lua.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_state.h"
#include "tests/assets/loader_fixture.h"

namespace loader_test {
namespace {

class AssetsLua : public LoaderLuaTest {
 protected:
  // The manifest and the bundle are written before StartLoader, so the loader finds them when it
  // starts.
  void SetUp() override {
    LoaderLuaTest::SetUp();
    RegisterAssetsLua(*lua);
    WriteManifest(engine::ManifestBuilder());
    WriteTemplateBundle("panels.assetbundle", "Hero");
    loader = StartLoader();
  }
  QvAssetbundleLoad* loader = nullptr;
};

// The handle function is passed first and the callback second, yet the callback must run first.
// Both append to one table, so the joined string records the order.
TEST_F(AssetsLua, SyncTemplateLoadCallsTheNativeCallbackBeforeTheHandle) {
  lua->DoString(R"(
    local order = {}
    QvAssetCacheMgr.Instance:SyncLoadGameObject("panels", "Hero",
      function(go) order[#order + 1] = "handle:" .. go.name end,
      function(go) order[#order + 1] = "callback" end)
    result = table.concat(order, ",")
  )");
  EXPECT_EQ(Global("result"), "callback,handle:Hero");
}

TEST_F(AssetsLua, TrailingFunctionsMayBeLeftOut) {
  loader->SyncLoadAb("panels");  // open already: the queued load answers within the call
  engine::ScopedLogCapture log;
  lua->DoString(R"(
    local mgr = QvAssetCacheMgr.Instance
    got = ""
    mgr:LoadGameObject("panels", "Hero", function(go) got = got .. "func:" .. go.name end)
    mgr:LoadGameObject("other", "Hero")
    mgr:LoadSprite("panels", "none")
    QvAssetCacheMgr.UnloadAssets2("panels")
    queued = #mgr.loadlist
  )");
  // Three loads were made, but only the first has a function to append to got. The other two pass
  // none and must leave nothing in loadlist.
  EXPECT_EQ(Global("got"), "func:Hero");
  EXPECT_EQ(Global("queued"), "0");
  // A single UnloadAssets2 closes the bundle, although SyncLoadAb had opened it before the loads
  // used it.
  EXPECT_FALSE(loader->FindRecord("panels.assetbundle"));
}

// pcall turns the native failure into a Lua error value, and its text must name the clip that was
// asked for.
TEST_F(AssetsLua, FieldsAndErrorsReachScripts) {
  lua->DoString(R"(
    skill = QvAssetCacheMgr.skillname
    hasLoader = QvAssetCacheMgr.AssetMgr ~= nil
    local ok, err = pcall(function() return QvAssetCacheMgr.Instance:GetClip("none") end)
    clipError = tostring(err)
    clipCount = 0
    for _ in pairs(QvAssetCacheMgr.Instance.Clips) do clipCount = clipCount + 1 end
  )");
  EXPECT_EQ(Global("skill"), "audio_skill.assetbundle");
  EXPECT_NE(Global("clipError").find("none"), std::string::npos) << Global("clipError");
  lua_getglobal(lua->L(), "hasLoader");
  EXPECT_TRUE(lua_toboolean(lua->L(), -1));
  lua_pop(lua->L(), 1);
}

// The script reads both results in the chunk that calls initialize, with no frame in between, so a
// deferred callback would leave "no". A bundle that does not exist comes back as nil, not as an
// error.
TEST_F(AssetsLua, ResourceManagerInitializeCallsAtOnce) {
  auto* rm = host->AddComponent<ResourceManager>();
  lua_State* L = lua->L();
  engine::LuaTypeOf<ResourceManager*>::Push(&lua->context(), L, rm);
  lua_setglobal(L, "rm");
  lua->DoString(R"(
    called = "no"
    rm:initialize(function() called = "yes" end)
    missing = rm:LoadBundle("Nothing") == nil and "none" or "some"
  )");
  EXPECT_EQ(Global("called"), "yes");
  EXPECT_EQ(Global("missing"), "none");
}

}  // namespace
}  // namespace loader_test
