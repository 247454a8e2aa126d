// Script tasks and frame events driven by the real frame loop under the virtual clock.
#include "engine/lua/lua_looper.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "tests/engine/lua/lua_fixture.h"

namespace engine::luatest {
namespace {

// The virtual clock advances 0.1 s per frame, which the frame counts in these tests depend on.
// player_ is destroyed before the Lua state, because members of a derived class go before its
// base.
class LuaLooperTest : public LuaTest {
 protected:
  LuaLooperTest() : player_(std::make_unique<VirtualClock>(0.1)) {
    host_ = GameObject::Create("host");
    looper_ = host_->AddComponent<LuaLooper>();
    looper_->SetState(lua_.get());
  }
  // lua_tonumber gives 0 for a global that is unset or not a number, so an expected 0 would not
  // prove that the variable exists.
  double Global(const char* name) {
    lua_getglobal(lua_->L(), name);
    double v = lua_tonumber(lua_->L(), -1);
    lua_pop(lua_->L(), 1);
    return v;
  }
  Player player_;
  GameObject* host_;
  LuaLooper* looper_;
};

TEST_F(LuaLooperTest, TaskWaitsAcrossFrames) {
  // The task runs up to its first wait inside StartCoroutine, so stage is already 1 before any
  // frame has run.
  lua_->DoString(
      "stage = 0\n"
      "StartCoroutine(function()\n"
      "  stage = 1; WaitForSeconds(1)\n"
      "  stage = 2; WaitForFixedUpdate()\n"
      "  stage = 3; WaitForEndOfFrame()\n"
      "  stage = 4\n"
      "end)");
  EXPECT_EQ(Global("stage"), 1);
  player_.RunFrames(9);
  EXPECT_EQ(Global("stage"), 1) << "one second is ten frames of 0.1 s";
  player_.RunFrame();
  EXPECT_EQ(Global("stage"), 2) << "resumed in the frame that reached one second";
  player_.RunFrame();
  EXPECT_EQ(Global("stage"), 4) << "the next frame's fixed step, then its end";
}

TEST_F(LuaLooperTest, FrameEventsReachScriptsInLoopOrder) {
  // Each callback appends one letter, so the joined string shows the order of the phases. The
  // coroutine reaches its wait at once and therefore adds its 'e' in the very first frame.
  lua_->DoString(
      "order = {}\n"
      "FixedUpdateEvent:Add(function() order[#order + 1] = 'f' end)\n"
      "UpdateEvent:Add(function() order[#order + 1] = 'u' end)\n"
      "LateUpdateEvent:Add(function() order[#order + 1] = 'l' end)\n"
      "StartCoroutine(function() while true do WaitForEndOfFrame(); order[#order + 1] = 'e' end end)");
  player_.RunFrame();
  lua_->DoString("got = table.concat(order)");
  lua_getglobal(lua_->L(), "got");
  EXPECT_STREQ(lua_tostring(lua_->L(), -1), "fffffule");  // five fixed steps of 0.02 s in a 0.1 s frame
  lua_pop(lua_->L(), 1);
}

TEST_F(LuaLooperTest, ScriptErrorInATickIsLoggedAndTheLoopGoesOn) {
  lua_->DoString(
      "ticks = 0\n"
      "UpdateEvent:Add(function() ticks = ticks + 1 end)\n"
      "local real = EngineLoop.LateUpdate\n"
      "EngineLoop.LateUpdate = function() error('late broke') end");
  looper_->SetState(lua_.get());  // picks up the replaced entry point
  // Three frames give three ticks and three logged errors: the failing LateUpdate neither stops
  // the loop nor gets switched off after its first failure.
  player_.RunFrames(3);
  EXPECT_EQ(Global("ticks"), 3);
  EXPECT_EQ(log_.Count("late broke"), 3);
}

TEST_F(LuaLooperTest, StateClosedBeforeTheLooperIsHarmless) {
  // The looper still refers to the state when it closes, so the following frames must pass without
  // running script code, and detaching afterwards must work too.
  lua_->Close();
  player_.RunFrames(2);
  looper_->SetState(nullptr);
}

}  // namespace
}  // namespace engine::luatest
