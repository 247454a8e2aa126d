/*
 * Runs one Lua script against the bindings from RegisterQvRandLua and compares the globals it
 * leaves behind with the numbers the C++ generator yields for seed 1.
 */
#include <gtest/gtest.h>

#include "data/data_lua.h"
#include "data/qv_rand.h"
#include "engine/lua/lua_state.h"

namespace {

TEST(QvRandLua, ScriptsDrawTheSameSequence) {
  engine::LuaState lua;
  RegisterQvRandLua(lua);
  lua.DoString(R"(
    local r = QvRand.New()
    r:SetSeed(1)
    a, b = r:Get(), r:Get()
    f = QvRand.GetFloatFromInt(8388607)
    byte = QvRand.GetByteFromInt(8355840)
    QvRand.Instance:SetSeed(1)
    shared = QvRand.Instance:Get()
    unseeded = QvRand.New():GetFloat()
  )");
  lua.DoString(R"(assert(a == 3690984874, a); assert(b == 2346916618, b); assert(f == 1, f);
                  assert(byte == 255, byte); assert(shared == 3690984874, shared); assert(unseeded == 0))");
  // Seed 1 makes the first two state words 1 and 1812433254, and one draw shifts the second into
  // the place GetSeed reads.
  EXPECT_EQ(QvRand::Instance().GetSeed(), 1812433254u);  // the script drew once from the shared generator
}

}  // namespace
