// Runs the Lua test files in scripts/ with the real host.
#include "tests/engine/lua/lua_fixture.h"

namespace engine::luatest {
namespace {

class LuaScripts : public LuaTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LuaScripts, Pass) { RunScriptTests(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Files, LuaScripts,
                         ::testing::Values("bindings.lua", "libraries.lua", "values.lua", "events.lua", "tasks.lua"),
                         [](const auto& info) {
                           std::string n = info.param;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
}  // namespace engine::luatest
