/*
 * Exposes the TestAccount record to scripts: a constructor taking id, name and sex, and a property
 * for each of those fields.
 */
#include "engine/lua/lua_class.h"
#include "shell/shell_lua.h"
#include "shell/test_account.h"

void RegisterTestAccountLua(engine::LuaState& lua) {
  engine::LuaClass<TestAccount>(lua, "TestAccount")
      .Ctor<TestAccount(int, std::string, int)>()
      .Property<&TestAccount::id, &TestAccount::id>("id")
      .Property<&TestAccount::name, &TestAccount::name>("name")
      .Property<&TestAccount::sex, &TestAccount::sex>("sex");
}
