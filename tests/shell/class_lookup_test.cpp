// QvUtil.IsClassExsit answers from what the program exposes: the script host's bound classes and the
// engine's type registry.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/world.h"
#include "engine/lua/lua_state.h"
#include "shell/framework.h"

namespace {

// Each question is asked from a script, so the binding of QvUtil is exercised along with the
// lookup. An empty op asks about the class alone, and an empty class name is answered with false.
TEST(ClassLookup, IsClassExsitSeesBoundClassesAndEngineTypes) {
  engine::detail::RegisterCoreTypes();
  engine::LuaState lua;
  RegisterAllBindings(lua);
  struct Case {
    const char* cls;
    const char* op;
    bool exists;
  } cases[] = {
      {"UIManager", "", true},
      {"UIManager", "Init", true},
      {"QvUtil", "", true},
      {"QvUtil", "IsClassExsit", true},
      {"GameManager", "", true},
      {"GameManager", "ResetUpdate", true},
      {"ByteBuffer", "New", true},
      {"GameObject", "SetActive", true},
      {"engine.Transform", "", true},
      {"Transform", "Find", true},
      {"UIManager", "GetComponent", true},  // a base's operation
      {"UIManager", "NoSuchOp", false},
      {"NoSuchClass", "", false},
      {"NoSuchClass", "Init", false},
      {"", "Init", false},
      {"", "", false},
      {"uimanager", "", false},  // names are exact
  };
  for (const Case& c : cases) {
    // The names are pasted between single quotes, so a case must not contain a quote or a
    // backslash.
    lua.DoString("result = QvUtil.IsClassExsit('" + std::string(c.cls) + "', '" + c.op + "')");
    lua_getglobal(lua.L(), "result");
    EXPECT_EQ(lua_toboolean(lua.L(), -1) != 0, c.exists) << c.cls << "." << c.op;
    // lua_getglobal pushed one value; popping it keeps the stack level across the cases.
    lua_pop(lua.L(), 1);
  }
}

// The first check proves the live state does answer. After the reset Running may give null or some
// other state, so null is tested before Exposes is called.
TEST(ClassLookup, AClosedStateNoLongerAnswers) {
  auto lua = std::make_unique<engine::LuaState>();
  RegisterAllBindings(*lua);
  EXPECT_TRUE(lua->Exposes("UIManager", "Init"));
  lua.reset();
  const engine::LuaState* running = engine::LuaState::Running();
  EXPECT_TRUE(running == nullptr || !running->Exposes("UIManager", "Init"));
}

}  // namespace
