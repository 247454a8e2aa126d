#include <gtest/gtest.h>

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
