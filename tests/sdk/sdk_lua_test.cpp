/*
 * Calls the SDK manager from a Lua state with the engine, base and SDK bindings registered, then
 * compares the Java calls that result. Values computed by the first script chunk stay as globals
 * for the second to assert on.
 */
#include "sdk/sdk_lua.h"

#include "engine/core/game_object.h"
#include "engine/lua/bind/engine_lua.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_state.h"
#include "sdk/sdk_manager.h"
#include "shell/base/shell_base_lua.h"
#include "tests/sdk/sdk_fixture.h"

namespace vunsdk::testing {
namespace {

using Trace = std::vector<std::string>;

// Needs a GameManager object carrying the component, so the test creates it before the script
// runs.
SDKManager* TheManager() { return engine::GameObject::Find("GameManager")->GetComponent<SDKManager>(); }

TEST_F(SdkTest, ScriptsCallTheManager) {
  InitSdk();
  auto* m = engine::GameObject::Create("GameManager")->AddComponent<SDKManager>();
  engine::LuaState lua;
  engine::RegisterEngineBindings(lua);
  RegisterBaseLua(lua);
  RegisterSdkLua(lua);
  // Adds a test-only Find to the class so the script can reach the instance methods.
  engine::LuaClass<SDKManager>(lua, "SDKManager").Static<&TheManager>("Find");
  lua.DoString(R"(
    SDKManager.analyzePay("o1", 60, true)
    SDKManager.analyzeLevelUp(9, "300")
    local ok, err = pcall(SDKManager.Pay, "a|b")
    payFailed = not ok and string.find(err, "expected 6 fields", 1, true) ~= nil
    local mgr = SDKManager.Find()
    mgr:Share()
    busy = mgr.isProcessing
  )");
  lua.DoString("assert(payFailed); assert(busy)");
  EXPECT_TRUE(m->isProcessing);
  // Numbers such as 60 arrive as text. The failed Pay sends nothing, and Share has sent nothing
  // yet because no frame has run.
  EXPECT_EQ(java->Trace(), (Trace{
                               kSdk + R"(.AnalyzeAction(String "pay", String "60") : void)",
                               kSdk + R"(.DealMessage(int 5, String "9") : void)",
                               kSdk + R"(.DealMessage(int 7, String "300") : void)",
                               kSdk + R"(.AnalyzeAction(String "levelup", String "9") : void)",
                           }));
}

}  // namespace
}  // namespace vunsdk::testing
