#include <gtest/gtest.h>

#include "engine/lua/bind/engine_lua.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_state.h"
#include "services/object_pool_manager.h"
#include "services/res_name.h"
#include "services/services_pools_lua.h"
#include "tests/assets/loader_fixture.h"

namespace loader_test {
namespace {

class PoolsLua : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    lua = std::make_unique<engine::LuaState>();
    lua->AddSearchPath(QV_LUA_LIB_DIR);
    lua->Start();
    engine::RegisterEngineBindings(*lua);
    engine::LuaClass<Manager>(*lua, "Manager").Base<engine::Behaviour>();
    RegisterServicesPoolsLua(*lua);
    WriteManifest(engine::ManifestBuilder());
    WriteTemplateBundle("fx_hit.assetbundle", "Spark");
    StartLoader();
    auto* pools = host->AddComponent<ObjectPoolManager>();
    engine::LuaTypeOf<ObjectPoolManager*>::Push(&lua->context(), lua->L(), pools);
    lua_setglobal(lua->L(), "pools");
  }
  void TearDown() override {
    lua->Collect();
    EXPECT_EQ(lua->LiveHandleCount(), 0) << "script function handles leaked";
    lua.reset();
    LoaderTest::TearDown();
  }
  std::string Global(const char* name) {
    lua_getglobal(lua->L(), name);
    std::string v = lua_isstring(lua->L(), -1) ? lua_tostring(lua->L(), -1) : "<not a string>";
    lua_pop(lua->L(), 1);
    return v;
  }
  std::unique_ptr<engine::LuaState> lua;
};

TEST_F(PoolsLua, NewBundlePoolCallsTheCallbackBeforeTheHandleWithOneTaggedObject) {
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
  EXPECT_EQ(Global("stack"), "0");
}

}  // namespace
}  // namespace loader_test
