/*
 * Drives an ObjectPoolManager from Lua scripts and reads the outcome back through Lua globals. The
 * fixture registers the bindings, writes a manifest and a template bundle, starts the loader, and
 * then exposes the manager as the global `pools`. One test looks at the object LuaGetPool hands to
 * its two functions. The other runs a table of scripts that close bundles or collect assets, then
 * check whether the template, or a pool built on it, still works.
 */
#include <gtest/gtest.h>

#include "assets/assets_lua.h"
#include "engine/lua/bind/engine_lua.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_state.h"
#include "services/object_pool_manager.h"
#include "services/res_name.h"
#include "services/services_lua.h"
#include "tests/assets/loader_fixture.h"

namespace loader_test {
namespace {

class PoolsLua : public LoaderLuaTest {
 protected:
  void SetUp() override {
    LoaderLuaTest::SetUp();
    RegisterAssetsLua(*lua);
    RegisterServicesLua(*lua);
    WriteManifest(engine::ManifestBuilder());
    WriteTemplateBundle("fx_hit.assetbundle", "Spark");
    StartLoader();
    auto* pools = host->AddComponent<ObjectPoolManager>();
    engine::LuaTypeOf<ObjectPoolManager*>::Push(&lua->context(), lua->L(), pools);
    lua_setglobal(lua->L(), "pools");
  }
};

TEST_F(PoolsLua, NewBundlePoolCallsTheCallbackBeforeTheHandleWithOneTaggedObject) {
  // `seen` stays local to the chunk, while whatever Global() reads afterwards has to be a Lua
  // global. Both functions append to `seen`, so two equal entries mean they were given one and the
  // same object.
  lua->DoString(R"(
    local seen = {}
    pools:LuaGetPool("fx_hit", "Spark", 1, 4,
      function(go) seen[#seen + 1] = go end,
      function(go) seen[#seen + 1] = go; first = "callback" end)
    same = tostring(seen[1] == seen[2] and #seen == 2)
    name = seen[1].name
    count = tostring(pools:Cnt())
    stack = tostring(#pools:GetPool("fx_hit").availableObjStack)
  )");
  EXPECT_EQ(Global("first"), "callback");
  EXPECT_EQ(Global("same"), "true");
  engine::GameObject* go = engine::GameObject::Find(Global("name"));
  ASSERT_TRUE(go && go->GetComponent<ResName>());
  EXPECT_EQ(go->GetComponent<ResName>()->resName, "fx_hit");
  EXPECT_EQ(Global("count"), "1");
  // The pool was made with one object and that one is handed out, so its stack is empty.
  EXPECT_EQ(Global("stack"), "0");
}

// A template loaded from a bundle outlives the bundle's closing: only Unload(true) or unused-asset
// collection (with nothing holding it) ends it. Each script leaves `result`; `alive(obj)` and
// `load(ab)` are its helpers.
TEST_F(PoolsLua, TemplateLifetimeAfterTheBundleCloses) {
  // In the fx_d script the pool starts with one object, which the first call takes. Calls two and
  // three find the stack empty and must clone after the collection, hence "3,true".
  struct Case {
    const char* what;
    const char* script;
    const char* result;
  } cases[] = {
      {"UnloadAssets closes the bundle and keeps the template", R"(
        local tpl = load("fx_a")
        QvAssetCacheMgr.UnloadAssets("fx_a")
        local clone = Object.Instantiate(tpl)
        result = tostring(alive(tpl)) .. "," .. clone.name)",
       "true,Spark(Clone)"},
      {"Unload(true) destroys it with the bundle", R"(
        local tpl = load("fx_b")
        QvAssetCacheMgr.UnloadAssets2("fx_b", true)
        result = tostring(alive(tpl)))",
       "false"},
      {"collection takes a template nothing holds", R"(
        local tpl = load("fx_c")
        QvAssetCacheMgr.UnloadAssets("fx_c")
        QvAssetCacheMgr.Instance:Collect()
        result = tostring(alive(tpl)))",
       "false"},
      {"a pool built by LuaGetPool grows after its bundle closed and a collection", R"(
        local got = {}
        for i = 1, 3 do
          pools:LuaGetPool("fx_d", "Spark", 1, 4, function(go) got[#got + 1] = go end, nil)
          if i == 1 then QvAssetCacheMgr.Instance:Collect() end
        end
        result = tostring(#got) .. "," .. tostring(got[2] ~= got[3] and alive(got[3])))",
       "3,true"},
      {"a pool a script made from a closed bundle's template holds it", R"(
        local tpl = load("fx_e")
        QvAssetCacheMgr.UnloadAssets("fx_e")
        local pool = pools:CreatePool("e", 0, 4, tpl)
        QvAssetCacheMgr.Instance:Collect()
        local a, b = pool:NextAvailableObject(), pool:NextAvailableObject()
        result = tostring(alive(tpl)) .. "," .. tostring(a ~= b and alive(b)))",
       "true,true"},
  };
  // One bundle for each script, so that closing or unloading it in one case cannot affect the
  // next.
  for (const char* ab : {"fx_a", "fx_b", "fx_c", "fx_d", "fx_e"})
    WriteTemplateBundle(std::string(ab) + ".assetbundle", "Spark");
  // alive() relies on a destroyed object raising an error when its name is read; the outer
  // parentheses keep just pcall's first result. load() can return `tpl` because SyncLoadGameObject
  // runs the callback before it returns.
  lua->DoString(R"(
    function alive(obj) return (pcall(function() return obj.name end)) end
    function load(ab)
      local tpl
      QvAssetCacheMgr.Instance:SyncLoadGameObject(ab, "Spark", function(go) tpl = go end, nil)
      return tpl
    end
  )");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::ScopedLogCapture log;
    lua->DoString(c.script);
    EXPECT_EQ(Global("result"), c.result);
    // A message captured during a script fails its case even when `result` is right.
    for (const auto& e : log.entries()) ADD_FAILURE() << e.text;
  }
}

}  // namespace
}  // namespace loader_test
