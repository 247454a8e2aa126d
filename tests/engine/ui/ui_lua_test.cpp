// The UI classes as scripts see them.
#include "engine/ui/lua/ui_lua.h"

#include <gtest/gtest.h>

#include "engine/lua/bind/engine_lua.h"
#include "engine/lua/lua_state.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/ui_scene.h"

namespace engine::uitest {
namespace {

class UiLua : public UiScene {
 protected:
  void SetUp() override {
    UiScene::SetUp();
    lua_ = std::make_unique<LuaState>();
    lua_->AddSearchPath(QV_LUA_LIB_DIR);
    lua_->Start();
    RegisterEngineBindings(*lua_);
    RegisterUiBindings(*lua_);
  }
  void TearDown() override {
    lua_.reset();
    UiScene::TearDown();
  }
  std::unique_ptr<LuaState> lua_;
};

TEST_F(UiLua, ScriptsReachRectsTextsAndCanvases) {
  Box("panel", 0, 0, 100, 50)->AddComponent<Text>();
  lua_->DoString(R"(
    local go = GameObject.Find("panel")
    local rt = go:GetComponent("RectTransform")
    assert(rt ~= nil, "RectTransform reachable by name")
    rt.sizeDelta = Vector2.New(200, 80)
    assert(rt.rect.width == 200 and rt.rect.height == 80)
    rt.offsetMin = Vector2.New(10, 0)
    assert(rt.sizeDelta.x == 190, "setting offsetMin keeps the other corner")
    local t = go:GetComponent("Text")
    t.text = "<b>hi</b>"
    t.fontSize = 30
    t.alignment = TextAnchor.MiddleCenter
    local canvas = GameObject.Find("Canvas"):GetComponent("Canvas")
    canvas.sortingOrder = 3
    Canvas.ForceUpdateCanvases()
    assert(EventSystem.current == nil)
  )");
  auto* t = GameObject::Find("panel")->GetComponent<Text>();
  EXPECT_EQ(t->text(), "<b>hi</b>");
  EXPECT_EQ(t->alignment(), TextAnchor::MiddleCenter);
  EXPECT_EQ(canvas_->sortingOrder, 3);
}

}  // namespace
}  // namespace engine::uitest
