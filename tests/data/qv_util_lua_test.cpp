// Kept apart from qv_util_test.cpp: the Lua binding headers and the type registry's header cannot
// share a translation unit.
#include <gtest/gtest.h>

#include "data/data_lua.h"
#include "data/qv_util.h"
#include "engine/lua/lua_state.h"
#include "engine/platform/host_settings.h"

namespace {

TEST(QvUtilLua, ScriptsSeeTheStaticsAndProperties) {
  // Drops any generator an earlier test seeded, so a non-nil QvUtil.random in the script has to
  // come from its own setSeed(3).
  QvUtil::ResetState();
  engine::HostSettings s = engine::HostSettings::FromMachine();
  s.screenWidth = 1080;
  s.screenHeight = 2400;
  engine::ScopedHostSettings host(s);
  engine::LuaState lua;
  RegisterQvUtilLua(lua);
  // pcall turns the error raised for min 5 above max 4 into a false status and a message, so the
  // rest of the script still runs.
  lua.DoString(R"(
    QvUtil.isTiShen = 1
    tishen = QvUtil.GetIsTiShen()
    margin = QvUtil.AdpScreen()
    QvUtil.BTLog("file", "text", 1, 2, {})
    QvUtil.setSeed(3)
    n = QvUtil.RangedRandomInt(4, 4)
    local ok, err = pcall(QvUtil.RangedRandomInt, 5, 4)
    failed = not ok and string.find(err, "greater than max", 1, true) ~= nil
    hight = QvUtil.GetScreenHight()
    seeded = QvUtil.random ~= nil
  )");
  lua.DoString(R"(assert(tishen == 1); assert(margin.y == 120, margin.y); assert(n == 4); assert(failed)
                  assert(hight == 2400); assert(seeded))");
  // The script's assignment has to reach the C++ static itself, not a value held on the Lua side.
  EXPECT_EQ(QvUtil::isTiShen, 1);
  QvUtil::ResetState();
}

}  // namespace
