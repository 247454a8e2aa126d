// The script side of the effect components: QvRenderQueueUI's fields.
#include <gtest/gtest.h>

#include "effects/effects_lua.h"
#include "effects/qv_render_queue.h"
#include "engine/core/game_object.h"
#include "tests/ui/ui_fixture.h"

namespace effectstest {
namespace {

class EffectsLua : public uitest::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    // Registered on the fixture's own Lua state, so the scripts below can reach q's fields by
    // name.
    RegisterEffectsFrameworkLua(*lua);
  }
};

TEST_F(EffectsLua, RenderQueueUiFieldsReadAndWrite) {
  engine::GameObject* target = engine::GameObject::Create("target");
  auto* q = engine::GameObject::Create("sorter")->AddComponent<QvRenderQueueUI>();
  SetGlobal("q", q);
  SetGlobal("target", target);
  // No field of q has been set yet, so the logged line holds its defaults. tostring is needed for
  // the boolean and the empty go, because Lua's .. raises an error on both.
  lua->DoString(R"(log[#log + 1] = q.sortOrder .. "," .. tostring(q.runOnlyOnce) .. "," .. q.layer .. "," .. tostring(q.go))");
  EXPECT_EQ(Calls(), "30,true,UI,nil");
  lua->DoString("q.sortOrder = 7; q.runOnlyOnce = false; q.layer = 'Effects'; q.go = target");
  EXPECT_EQ(q->sortOrder, 7);
  EXPECT_FALSE(q->runOnlyOnce);
  EXPECT_EQ(q->layer, "Effects");
  EXPECT_EQ(q->go.get(), target);
  // Calls() empties the log as it reads it, so the line of defaults checked earlier does not come
  // back here.
  lua->DoString("log[#log + 1] = q.go.name");
  EXPECT_EQ(Calls(), "target");
}

}  // namespace
}  // namespace effectstest
